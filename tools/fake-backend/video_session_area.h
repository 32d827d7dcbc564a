#pragma once

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <variant>

// What follows a call: its transcript with insights, and highlight clips. A room's transcript is
// "pending" while the call runs and for kPollsToComplete polls after it ended, then completed; its
// members only may read it. A completed one-to-one call gets a clip that waits for consent. The
// public feed starts with a few clips of made-up people. Every clip plays the same few seconds of
// test-pattern video with its first frame as the thumbnail (assets/README.md says how they were
// made), served without sign-in from /media/clips/{clipId}/video.webm and .../thumbnail.jpg.
//
// GET /video/transcript/{roomId}, GET /video/clips/room/{roomId}, GET /video/clips/feed/v2,
// POST /video/clips/{clipId}/{impression|view|consent|like|hide-creator|not-interested},
// DELETE /video/clips/{clipId}/like, GET /video/clips/{clipId}/export-url.
class VideoSessionArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kPollsToComplete = 3;
    static constexpr int kFeedPageSize = 20;
    // Made-up people's clips in the feed besides the three first ones: more than a page.
    static constexpr int kMadeUpFeedClips = 24;

    void install(FakeBackend& backend) override;

    // A clip of a past one-to-one call between creator and partner that waits for consent; its id.
    // Without a room id it belongs to a call of its own.
    QString seedPendingClip(const QString& creatorId, const QString& creatorName, const QString& partnerId,
        const QString& partnerName, const QString& caption, const QString& roomId = {});
    // A further clip of the room that is still rendering: it is done after renderPolls reads of
    // the room's clips.
    QString seedRenderingClip(const QString& roomId, const QString& creatorId, const QString& creatorName,
        const QString& partnerId, const QString& partnerName, const QString& caption, int renderPolls);
    // One of the clip's two people approves or declines it; false when there is no such clip or
    // the user is not in it.
    bool recordConsent(const QString& clipId, const QString& userId, bool approved);
    // Who may decide on the clip besides userId; empty when there is no such clip.
    QString otherPersonOf(const QString& clipId, const QString& userId) const;
    // The address of one of the clip's files ("video.webm", "thumbnail.jpg").
    QString clipFileUrl(const QString& clipId, const QString& file) const;

private:
    using Identity = CognitoArea::Identity;

    struct Clip {
        QString id;
        QString roomId;
        QString creatorUserId;
        QString partnerUserId;
        QString creatorName;
        QString partnerName;
        QString caption;
        QString reason;
        QString category;
        double durationS = 0;
        qint64 views = 0;
        QSet<QString> likedBy;
        QString consentStatus; // "consent_pending", "approved", "declined"
        QString feedStatus; // "private", "published"
        IsoDateTime createdAt;
        int renderPollsLeft = 0; // "rendering" while above 0
    };

    FakeResponse transcript(const RecordedRequest& request, const Identity& who);
    FakeResponse roomClips(const RecordedRequest& request, const Identity& who);
    FakeResponse feed(const RecordedRequest& request, const Identity& who);
    FakeResponse clipAction(const RecordedRequest& request, const Identity& who, const QString& action);

    // The room as the room area answers it when who was in it; otherwise the refusal.
    std::variant<Json, FakeResponse> memberRoom(const QString& roomId, const Identity& who) const;
    Json completedTranscript(const Json& room, const Identity& who);
    void seedFeed();
    Json clipJson(const Clip& clip, const QString& viewerId, bool withImpression) const;
    static QByteArray clipAsset(const QString& name);

    FakeBackend* m_backend = nullptr;
    QHash<QString, int> m_pollsAfterEnd; // by room id
    std::map<QString, Clip> m_clips; // by id
    QList<QString> m_feedOrder; // clip ids, newest first
    QHash<QString, QSet<QString>> m_hiddenCreators; // by viewer
    QHash<QString, QSet<QString>> m_notInterested; // by viewer
};
