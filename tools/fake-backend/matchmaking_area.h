#pragma once

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The one-to-one matchmaking queue with scripted partners: a user who joins is matched after a
// few status polls with one of a few made-up people, who peeps and then accepts the match; the
// user can peep (three times a day, counted only when the peep is shown: once the partner has
// accepted, a peep is an accept), accept or decline. A restricted account is refused; a "group"
// search is queued in group mode; a "1on1" search for friends or support is refused as
// "solo_matching_unavailable". Every join, leave and answer is recorded, so tests can count them.
class MatchmakingArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;
    using Identity = CognitoArea::Identity;

    // A made-up person the queue matches users with.
    struct Partner {
        const char* userId;
        const char* name;
        int age;
        const char* location;
        bool verified;
        // How the meeting stand-in plays them in the call (see VideoRoomArea::setStandInPartner).
        const char* plays;
    };

    // Status polls a user waits before the match comes.
    static constexpr int kPollsBeforeMatch = 3;
    static constexpr int kPeepsPerDay = 3;
    // Preview polls before the partner accepts; after the user's peep, the partner watches it for
    // this many polls more.
    static constexpr int kPreviewsBeforeAccept = 2;
    static constexpr int kPollsWatchingPeep = 3;

    // One request the queue took: "join", "leave" or "respond", whose body it was.
    struct Recorded {
        QString kind;
        QString userId;
        Json body;
    };
    const QList<Recorded>& recorded() const { return m_recorded; }
    // How many of kind came from userId.
    int count(const QString& kind, const QString& userId) const;
    // The bodies of userId's "respond" requests, their "response" values in order.
    QStringList responses(const QString& userId) const;
    // The user is held by the queue: waiting, or matched and not yet out.
    bool holds(const QString& userId) const;
    // The queue gives up on a waiting user (every waiting user when userId is empty): their status
    // is "TIMEOUT" until they join again or leave. Also POST /dev/matchmaking/timeout[?user_id=].
    void timeOut(const QString& userId = {});

    void install(FakeBackend& backend) override;

    // The made-up person with userId; nullptr for anyone else.
    static const Partner* partner(const QString& userId);
    // The photo of the index-th made-up partner, a PNG.
    static FakeResponse partnerPortrait(std::size_t index);

    // GET /video/room/matchPreviewStatus, routed by the room area (it shares that path).
    FakeResponse previewStatus(const RecordedRequest& request, const Identity& who);

private:
    struct Entry {
        QString queueSessionId;
        IsoDateTime joinedAt;
        QStringList interests;
        bool groupMode = false;
        int polls = 0;
    };
    struct Match {
        QString roomId;
        QString userId;
        QString queueSessionId;
        QStringList interests;
        IsoDateTime joinedAt;
        const Partner* partner = nullptr;
        bool userAccepted = false;
        bool partnerAccepted = false;
        bool declined = false;
        int previews = 0;
        // The preview poll at which the partner accepts.
        int acceptsAt = kPreviewsBeforeAccept;
        QSet<QString> actions; // idempotency keys seen
    };

    FakeResponse join(const RecordedRequest& request, const Identity& who);
    FakeResponse status(const Identity& who);
    FakeResponse leave(const Identity& who);
    FakeResponse respond(const RecordedRequest& request, const Identity& who);
    FakeResponse peepSubscribe(const RecordedRequest& request, const Identity& who);

    Json waitingStatus(const QString& userId, const Entry& entry) const;
    Json matchedStatus(const Match& match) const;
    QString confirmationOf(const Match& match) const;
    int peepsRemaining(const QString& userId) const;
    Match* matchOf(const QString& roomId, const QString& userId);
    // Keeps the request for the tests and logs it with what the queue holds now, for runs by hand.
    void record(const QString& kind, const QString& userId, const Json& body);

    FakeBackend* m_backend = nullptr;
    QHash<QString, Entry> m_queue; // by user id
    QSet<QString> m_timedOut;
    QHash<QString, Match> m_matches; // by room id
    QHash<QString, QString> m_currentMatch; // user id → room id
    QHash<QString, int> m_peepsUsed; // by user id
    int m_nextPartner = 0;
    QList<Recorded> m_recorded;
};
