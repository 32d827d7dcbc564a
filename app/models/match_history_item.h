#pragma once

#include "app/models/video_participant.h"
#include "app/models/video_room.h"
#include "app/utils/iso_date_time.h"

#include <QList>
#include <QString>

#include <chrono>

// One past partner in the match history: every room the user shared with them, folded together.
struct MatchHistoryItem {
    // The participant record met first.
    VideoParticipant partner;
    VideoRoom latestRoom;
    IsoDateTime latestStartTime;
    std::chrono::microseconds totalDuration { 0 };
    int matchCount = 0;
    // In the order met.
    QList<VideoRoom> rooms;

    // "42s" under a whole minute (negative totals too), else "3m 5s"; units are truncated, and
    // there is no hour unit ("60m 0s").
    QString durationString() const;

    // One entry per partner, newest latest start first. A room without participants, or with me
    // alone in it, is skipped; the partner is the first participant who is not me. A room that has not
    // ended counts as a match but adds no time.
    static QList<MatchHistoryItem> collapse(const QList<VideoRoom>& rooms, const QString& myUserId);
};
