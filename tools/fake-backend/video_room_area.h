#pragma once

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// Video rooms and their meetings: the public group rooms (search, history, details, create, join,
// leave), the end of a session with the count of successful connections, and the shared time
// extensions of group calls. Matches, parties and calls open their rooms here. Two public rooms
// are open from the start.
class VideoRoomArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    // The room's other members pay their share of a group extension one every this many polls;
    // a pool not full this long after its first share has timed out.
    static constexpr int kPollsPerShare = 3;
    static constexpr qint64 kPoolTimeoutSeconds = 90;
    // A session at least this long counts as a successful connection.
    static constexpr qint64 kSuccessfulSessionSeconds = 60;

    void install(FakeBackend& backend) override;

    // Opens a room; returns its id.
    QString openRoom(const QString& roomType, const QString& roomName, const QString& creatorUserId, bool isPublic,
        int maxParticipants);
    // An ended one-to-one call between the user and a made-up partner that began startedSecondsAgo
    // and lasted lengthSeconds; its room id.
    QString seedPastCall(const QString& userId, const QString& userName, const QString& partnerId,
        const QString& partnerName, qint64 startedSecondsAgo, qint64 lengthSeconds);
    // The meeting credentials of a member of the room, in the meeting service's shape; the member
    // is added when new. Null when there is no such room.
    Json credentialsFor(const QString& roomId, const QString& userId, const QString& username);
    // Names the made-up partner the meeting stand-in plays in a room, and how: "commits" (keeps
    // talking at times up, for themself), "coversBoth" (pays for both at times up, ends the call a
    // minute later) or "noShow" (never joins). When the call ends the partner is recorded as the
    // user's fellow member, so the history names them.
    void setStandInPartner(const QString& roomId, const QString& userId, const QString& name, const QString& plays);
    // The room as the backend answers it; null when there is none.
    Json roomJson(const QString& roomId) const;
    qint64 successfulConnections(const QString& userId) const;
    // Whether the meeting stand-in told that the attendee left its meeting.
    bool hasLeftMeeting(const QString& attendeeId) const;

private:
    struct Member {
        QString userId;
        QString username;
        IsoDateTime joinedAt;
        std::optional<IsoDateTime> leftAt;
        // When the member's meeting page left the meeting.
        std::optional<IsoDateTime> leftMeetingAt;
        QString attendeeId;
        QString joinToken;
        bool isHost = false;
    };
    struct Extension {
        QString type;
        QString coverScope;
        QString productCode;
        QString coveredBy;
        std::optional<IsoDateTime> until; // none: unlimited
    };
    // A group extension that waits for every member's share: the members in the room when it
    // started, those who have paid, when it started and how many status polls have come since.
    struct SharePool {
        Extension extension;
        QStringList required;
        QStringList covered;
        IsoDateTime startedAt;
        int polls = 0;
    };
    struct Room {
        QString id;
        QString type;
        QString name;
        QString creatorUserId;
        QString inviteCode;
        QString meetingId;
        QString status;
        IsoDateTime createdAt;
        std::optional<IsoDateTime> startedAt;
        std::optional<IsoDateTime> endedAt;
        int maxParticipants = 10;
        QStringList tags;
        bool isPublic = true;
        QList<Member> members;
        std::optional<Extension> extension;
        std::optional<SharePool> pool;
        QSet<QString> counted; // members whose connection has been counted
        QString standInPartnerId;
        QString standInPartner;
        QString standInPlays;
    };
    using Identity = CognitoArea::Identity;

    FakeResponse search(const RecordedRequest& request) const;
    FakeResponse history(const RecordedRequest& request, const Identity& who) const;
    FakeResponse details(const RecordedRequest& request) const;
    FakeResponse create(const RecordedRequest& request, const Identity& who);
    FakeResponse join(const RecordedRequest& request, const Identity& who);
    FakeResponse leave(const RecordedRequest& request, const Identity& who);
    FakeResponse leaveMeeting(const RecordedRequest& request);
    FakeResponse endSession(const RecordedRequest& request, const Identity& who);
    FakeResponse extensionStatus(const RecordedRequest& request, const Identity& who);
    FakeResponse requestExtension(const RecordedRequest& request, const Identity& who);

    Member& addMember(Room& room, const QString& userId, const QString& username);
    // Ends the room for everyone still in it, recording the stand-in partner of a match as a
    // member who was there from the start.
    static void endForAll(Room& room);
    // Counts who's call as a successful connection once, when it lasted long enough.
    void countConnection(Room& room, const QString& userId, qint64 seconds);
    static Member* activeMember(Room& room, const QString& userId);
    static int activeCount(const Room& room);
    Json toJson(const Room& room) const;
    Json credentials(const Room& room, const Member& member) const;
    // The signalling address's query that names the room's stand-in partner and how they play,
    // and where the stand-in tells that its attendee left.
    std::string standInQuery(const Room& room) const;
    static Json extensionJson(const Room& room);
    // The pool's counts for who: the room's and, by halves of the room, the two parties'.
    static Json poolJson(const Room& room, const QString& userId);
    // The members of who's half of the room (the parties of a party-against-party call).
    static QStringList partyOf(const Room& room, const QString& userId, bool own);
    static void grant(Room& room, const Extension& extension);
    static bool isFull(const SharePool& pool);
    Room* find(const QString& roomId);
    const Room* find(const QString& roomId) const;

    FakeBackend* m_backend = nullptr;
    std::map<QString, Room> m_rooms;
    QHash<QString, qint64> m_successfulConnections; // by user id
};
