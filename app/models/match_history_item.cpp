#include "app/models/match_history_item.h"

#include <QHash>

#include <algorithm>

QString MatchHistoryItem::durationString() const
{
    using namespace std::chrono;
    const qint64 totalSeconds = duration_cast<seconds>(totalDuration).count();
    if (totalDuration < minutes(1))
        return QStringLiteral("%1s").arg(totalSeconds);
    return QStringLiteral("%1m %2s").arg(totalSeconds / 60).arg(totalSeconds % 60);
}

QList<MatchHistoryItem> MatchHistoryItem::collapse(const QList<VideoRoom>& rooms, const QString& myUserId)
{
    QList<MatchHistoryItem> items;
    QHash<QString, qsizetype> indexOfPartner;
    for (const VideoRoom& room : rooms) {
        if (!room.participants || room.participants->isEmpty())
            continue;
        const QList<VideoParticipant>& people = *room.participants;
        const auto other = std::find_if(
            people.begin(), people.end(), [&](const VideoParticipant& p) { return p.userId != myUserId; });
        // A room that holds only the user met nobody: the user is never their own past match.
        if (other == people.end())
            continue;
        const VideoParticipant& partner = *other;
        const IsoDateTime start = room.startedAt.value_or(room.createdAt);
        const std::chrono::microseconds duration(
            room.endedAt ? room.endedAt->microsecondsSinceEpoch() - start.microsecondsSinceEpoch() : 0);

        const auto known = indexOfPartner.constFind(partner.userId);
        if (known == indexOfPartner.constEnd()) {
            indexOfPartner.insert(partner.userId, items.size());
            items.append(MatchHistoryItem { partner, room, start, duration, 1, { room } });
            continue;
        }
        MatchHistoryItem& entry = items[*known];
        entry.rooms.append(room);
        if (start > entry.latestStartTime) {
            entry.latestRoom = room;
            entry.latestStartTime = start;
        }
        entry.totalDuration += duration;
        ++entry.matchCount;
    }
    std::stable_sort(items.begin(), items.end(),
        [](const MatchHistoryItem& a, const MatchHistoryItem& b) { return a.latestStartTime > b.latestStartTime; });
    return items;
}
