#pragma once

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Parties: a user creates one and shares its code; friends join by code, the host starts the
// party's matchmaking (a group match comes after a couple of status polls), mutes members, and
// the party is disbanded when the host leaves. Looking a party up by its code needs no sign-in.
class PartyArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;
    using Identity = CognitoArea::Identity;

    // How many members a party of the intent holds: a study group more than the others.
    static int maxMembers(const QString& intent);
    // Status polls of a queued party before its match comes.
    static constexpr int kPollsBeforeMatch = 2;

    void install(FakeBackend& backend) override;

    // The party's share code; empty when there is no such party.
    QString shareCodeOf(const QString& partyId) const;
    // The user ids invited to the party, in order.
    QStringList invitedTo(const QString& partyId) const;
    // A lobby hosted by someone (a made-up person) with userId invited; its id.
    QString openLobbyInviting(
        const QString& hostId, const QString& hostName, const QString& intent, const QString& userId);
    // The text of an invitation to the party, as the backend posts it into a direct channel.
    QString inviteContent(const QString& partyId, const QString& inviterName) const;
    // A member's answer ("accept" or "decline") to the match of the party whose group room is
    // roomId: each member's acceptance counts once, and an acceptance given again asks how far the
    // party has come (as groupMatchStatus); a decline ends the match ("match_failed") and the party
    // is back in its lobby. None when no party has the room.
    std::optional<FakeResponse> respondToMatch(const QString& roomId, const QString& response, const Identity& who);
    // How far the party's acceptance has come, for a member who asks: one more of its made-up
    // members accepts at each question, until everyone has, then "ready_to_join". None when no
    // party has the room.
    std::optional<FakeResponse> groupMatchStatus(const QString& roomId, const Identity& who);

private:
    struct Member {
        QString userId;
        QString username;
        // The name other members see: the person's profile name.
        QString displayName;
        std::optional<QString> avatarUrl;
        IsoDateTime joinedAt;
    };
    struct Party {
        QString id;
        QString shareCode;
        QString intent;
        QString hostUserId;
        QString status; // "lobby", "queued", "matched", "disbanded"
        QString roomId;
        IsoDateTime createdAt;
        QList<Member> members;
        QStringList muted;
        QStringList invited;
        int queuedPolls = 0;
        // The room that carries the members' voices while they wait together.
        QString lobbyRoomId;
        // The signed-in members who have accepted the party's match, and how many of the others.
        QSet<QString> acceptedMembers;
        int othersAccepted = 0;
        bool matchFailed = false;
    };

    FakeResponse create(const RecordedRequest& request, const Identity& who);
    FakeResponse status(const RecordedRequest& request, const Identity& who);
    FakeResponse join(const RecordedRequest& request, const Identity& who);
    FakeResponse startMatchmaking(const RecordedRequest& request, const Identity& who);
    FakeResponse invite(const RecordedRequest& request, const Identity& who);
    FakeResponse muteMember(const RecordedRequest& request, const Identity& who);
    FakeResponse leave(const RecordedRequest& request, const Identity& who);
    FakeResponse info(const RecordedRequest& request) const;

    Json toJson(const Party& party) const;
    // The party's answer so far: "ready_to_join" once everyone accepted, else "pending".
    Json groupAnswer(const Party& party) const;
    // One more of the made-up members accepts the party's match.
    void letAnotherAccept(Party& party) const;
    Party* matchedParty(const QString& roomId);
    Member newMember(const QString& userId) const;
    // Made-up friends of the host who were invited come in on their own.
    void admitInvitedMadeUpFriends(Party& party);
    static bool isMember(const Party& party, const QString& userId);
    Party* find(const RecordedRequest& request);
    QString newShareCode() const;

    FakeBackend* m_backend = nullptr;
    QHash<QString, Party> m_parties; // by id
    QHash<QString, QString> m_byShareCode; // share code → party id
};
