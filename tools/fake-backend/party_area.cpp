#include "tools/fake-backend/party_area.h"

#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/friend_area.h"
#include "tools/fake-backend/video_room_area.h"

FAKE_BACKEND_AREA(PartyArea);

namespace {

using Json = nlohmann::ordered_json;

FakeResponse notFound()
{
    return FakeRoutes::error(404, QStringLiteral("Party not found"));
}

FakeResponse notAMember()
{
    return FakeRoutes::error(403, QStringLiteral("You are not in this party"));
}

} // namespace

void PartyArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    const auto route = [&](const QString& path, FakeRoutes::UserHandler handler, const QByteArray& method = "POST") {
        server.on(method, path, FakeRoutes::signedIn(backend, std::move(handler)));
    };
    using Handler = FakeResponse (PartyArea::*)(const RecordedRequest&, const Identity&);
    const auto bound = [this](Handler handler) {
        return [this, handler](const RecordedRequest& r, const Identity& who) { return (this->*handler)(r, who); };
    };
    route("/party/create", bound(&PartyArea::create));
    route("/party/{partyId}/status", bound(&PartyArea::status), "GET");
    route("/party/{partyId}/join", bound(&PartyArea::join));
    route("/party/{partyId}/matchmaking", bound(&PartyArea::startMatchmaking));
    route("/party/{partyId}/invite", bound(&PartyArea::invite));
    route("/party/{partyId}/mute-member", bound(&PartyArea::muteMember));
    route("/party/{partyId}/leave", bound(&PartyArea::leave));
    // A shared link may be opened before signing in.
    server.on("GET", "/party/info/{shareCode}", [this](const RecordedRequest& r) { return info(r); });
}

int PartyArea::maxMembers(const QString& intent)
{
    return intent == QLatin1String("bible_study") ? 12 : 4;
}

QString PartyArea::shareCodeOf(const QString& partyId) const
{
    return m_parties.value(partyId).shareCode;
}

QStringList PartyArea::invitedTo(const QString& partyId) const
{
    return m_parties.value(partyId).invited;
}

QString PartyArea::openLobbyInviting(
    const QString& hostId, const QString& hostName, const QString& intent, const QString& userId)
{
    Party party;
    party.id = FakeRoutes::newId("party");
    party.shareCode = newShareCode();
    party.intent = intent;
    party.hostUserId = hostId;
    party.status = QStringLiteral("lobby");
    party.createdAt = IsoDateTime::now().toUtc();
    Member host = newMember(hostId);
    host.username = hostName;
    host.displayName = hostName;
    party.members.append(host);
    party.invited.append(userId);
    party.lobbyRoomId = m_backend->area<VideoRoomArea>().openRoom(
        QStringLiteral("GROUP"), QStringLiteral("Party lobby"), hostId, false, maxMembers(intent));
    m_byShareCode.insert(party.shareCode, party.id);
    const QString id = party.id;
    m_parties.insert(id, party);
    return id;
}

QString PartyArea::inviteContent(const QString& partyId, const QString& inviterName) const
{
    const Party party = m_parties.value(partyId);
    const Json payload = { { "party_id", party.id.toStdString() }, { "intent", party.intent.toStdString() },
        { "inviter_name", inviterName.toStdString() }, { "member_count", party.members.size() },
        { "max_size", maxMembers(party.intent) } };
    return QStringLiteral("__PARTY_INVITE__") + QString::fromStdString(payload.dump());
}

FakeResponse PartyArea::create(const RecordedRequest& request, const Identity& who)
{
    const QString intent = FakeRoutes::text(request.json(), "intent").trimmed();
    if (intent.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("intent is required"));
    Party party;
    party.id = FakeRoutes::newId("party");
    party.shareCode = newShareCode();
    party.intent = intent;
    party.hostUserId = who.userId;
    party.status = QStringLiteral("lobby");
    party.createdAt = IsoDateTime::now().toUtc();
    Member host = newMember(who.userId);
    host.username = FakeRoutes::displayName(who);
    party.members.append(host);
    party.lobbyRoomId = m_backend->area<VideoRoomArea>().openRoom(
        QStringLiteral("GROUP"), QStringLiteral("Party lobby"), who.userId, false, maxMembers(intent));
    m_byShareCode.insert(party.shareCode, party.id);
    const QString id = party.id;
    m_parties.insert(id, party);
    return FakeResponse::json(toJson(m_parties[id]), 201);
}

FakeResponse PartyArea::status(const RecordedRequest& request, const Identity& who)
{
    Party* party = find(request);
    if (!party)
        return notFound();
    // Someone invited may look before joining (the invitation card does).
    if (!isMember(*party, who.userId) && !party->invited.contains(who.userId))
        return notAMember();
    admitInvitedMadeUpFriends(*party);
    if (party->status == QLatin1String("queued") && ++party->queuedPolls >= kPollsBeforeMatch) {
        party->roomId = m_backend->area<VideoRoomArea>().openRoom(
            QStringLiteral("GROUP"), party->intent, party->hostUserId, false, maxMembers(party->intent));
        party->status = QStringLiteral("matched");
        party->acceptedMembers.clear();
        party->othersAccepted = 0;
        party->matchFailed = false;
    }
    return FakeResponse::json(toJson(*party));
}

FakeResponse PartyArea::join(const RecordedRequest& request, const Identity& who)
{
    Party* party = find(request);
    if (!party)
        return notFound();
    if (party->status == QLatin1String("disbanded"))
        return FakeRoutes::error(410, QStringLiteral("This party has ended"));
    if (!isMember(*party, who.userId)) {
        if (party->status != QLatin1String("lobby"))
            return FakeRoutes::error(409, QStringLiteral("This party has already started"));
        if (party->members.size() >= maxMembers(party->intent))
            return FakeRoutes::error(409, QStringLiteral("This party is full"));
        Member member = newMember(who.userId);
        member.username = FakeRoutes::displayName(who);
        party->members.append(member);
    }
    Json answer = toJson(*party);
    answer["is_leader"] = party->hostUserId == who.userId;
    return FakeResponse::json(answer);
}

FakeResponse PartyArea::startMatchmaking(const RecordedRequest& request, const Identity& who)
{
    Party* party = find(request);
    if (!party)
        return notFound();
    if (party->hostUserId != who.userId)
        return FakeRoutes::error(403, QStringLiteral("Only the host can start matchmaking"));
    if (party->status != QLatin1String("lobby"))
        return FakeRoutes::error(409, QStringLiteral("The party is not in its lobby"));
    party->status = QStringLiteral("queued");
    party->queuedPolls = 0;
    return FakeResponse::json(toJson(*party));
}

FakeResponse PartyArea::invite(const RecordedRequest& request, const Identity& who)
{
    Party* party = find(request);
    if (!party)
        return notFound();
    if (!isMember(*party, who.userId))
        return notAMember();
    const QString friendId = FakeRoutes::text(request.json(), "friend_user_id");
    if (friendId.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("friend_user_id is required"));
    if (!party->invited.contains(friendId))
        party->invited.append(friendId);
    // The invitation reaches the friend in their direct conversation.
    m_backend->area<DmArea>().postDirect(
        who.userId, friendId, inviteContent(party->id, FakeRoutes::someone(*m_backend, who.userId).name()));
    return FakeResponse::json({ { "success", true }, { "invited_user_id", friendId.toStdString() } });
}

FakeResponse PartyArea::muteMember(const RecordedRequest& request, const Identity& who)
{
    Party* party = find(request);
    if (!party)
        return notFound();
    if (party->hostUserId != who.userId)
        return FakeRoutes::error(403, QStringLiteral("Only the host can mute members"));
    const Json body = request.json();
    const QString memberId = FakeRoutes::text(body, "member_user_id");
    const auto mute = body.is_object() ? body.find("mute") : body.end();
    if (memberId.isEmpty() || mute == body.end() || !mute->is_boolean())
        return FakeRoutes::error(400, QStringLiteral("member_user_id and mute are required"));
    if (!isMember(*party, memberId))
        return FakeRoutes::error(404, QStringLiteral("Member not found"));
    party->muted.removeAll(memberId);
    if (mute->get<bool>())
        party->muted.append(memberId);
    return FakeResponse::json(toJson(*party));
}

FakeResponse PartyArea::leave(const RecordedRequest& request, const Identity& who)
{
    Party* party = find(request);
    if (!party)
        return notFound();
    if (!isMember(*party, who.userId))
        return notAMember();
    party->members.removeIf([&](const Member& m) { return m.userId == who.userId; });
    party->muted.removeAll(who.userId);
    if (party->status != QLatin1String("disbanded") && (who.userId == party->hostUserId || party->members.isEmpty())) {
        party->status = QStringLiteral("disbanded");
        // Those still in it hear from the host that it ended.
        for (const Member& member : std::as_const(party->members))
            m_backend->area<DmArea>().postDirect(
                party->hostUserId, member.userId, QStringLiteral("__PARTY_DISBANDED__"));
    }
    return FakeResponse::json({ { "success", true }, { "status", party->status.toStdString() } });
}

FakeResponse PartyArea::info(const RecordedRequest& request) const
{
    const QString id = m_byShareCode.value(request.params.value(QStringLiteral("shareCode")).toUpper());
    const auto party = m_parties.constFind(id);
    if (party == m_parties.constEnd() || party->status == QLatin1String("disbanded"))
        return notFound();
    return FakeResponse::json({ { "party_id", party->id.toStdString() }, { "intent", party->intent.toStdString() },
        { "status", party->status.toStdString() }, { "host_name", party->members.first().username.toStdString() },
        { "member_count", party->members.size() }, { "share_code", party->shareCode.toStdString() } });
}

PartyArea::Party* PartyArea::matchedParty(const QString& roomId)
{
    const auto party = std::find_if(m_parties.begin(), m_parties.end(), [&](const Party& p) {
        return !p.roomId.isEmpty() && p.roomId == roomId && p.status != QLatin1String("disbanded");
    });
    return party == m_parties.end() ? nullptr : &*party;
}

PartyArea::Json PartyArea::groupAnswer(const Party& party) const
{
    const int total = int(party.members.size());
    const int accepted = std::min(total, int(party.acceptedMembers.size()) + party.othersAccepted);
    const char* status = party.matchFailed ? "match_failed" : accepted >= total ? "ready_to_join" : "pending";
    return Json { { "status", status }, { "room_id", party.roomId.toStdString() }, { "accepted_count", accepted },
        { "total_participants", total }, { "partner_peeped", false }, { "partner_accepted", accepted >= total },
        { "partner_declined", party.matchFailed } };
}

std::optional<FakeResponse> PartyArea::respondToMatch(
    const QString& roomId, const QString& response, const Identity& who)
{
    Party* party = matchedParty(roomId);
    if (!party)
        return std::nullopt;
    if (!isMember(*party, who.userId))
        return notAMember();
    if (response == QLatin1String("decline")) {
        // The match is off for everyone: the party is back in its lobby.
        party->matchFailed = true;
        party->status = QStringLiteral("lobby");
        return FakeResponse::json(groupAnswer(*party));
    }
    if (response != QLatin1String("accept"))
        return FakeRoutes::error(400, QStringLiteral("response must be accept or decline"));
    if (party->acceptedMembers.contains(who.userId))
        letAnotherAccept(*party);
    party->acceptedMembers.insert(who.userId);
    return FakeResponse::json(groupAnswer(*party));
}

std::optional<FakeResponse> PartyArea::groupMatchStatus(const QString& roomId, const Identity& who)
{
    Party* party = matchedParty(roomId);
    if (!party)
        return std::nullopt;
    if (!isMember(*party, who.userId))
        return notAMember();
    letAnotherAccept(*party);
    return FakeResponse::json(groupAnswer(*party));
}

void PartyArea::letAnotherAccept(Party& party) const
{
    // The signed-in members answer for themselves; the made-up ones accept in turn.
    const int madeUp = int(std::count_if(party.members.begin(), party.members.end(),
        [&](const Member& m) { return FakeRoutes::someone(*m_backend, m.userId).madeUp; }));
    if (party.status == QLatin1String("matched"))
        party.othersAccepted = std::min(madeUp, party.othersAccepted + 1);
}

PartyArea::Member PartyArea::newMember(const QString& userId) const
{
    const FakeRoutes::Person person = FakeRoutes::someone(*m_backend, userId);
    return Member { .userId = userId,
        .username = person.name(),
        .displayName = person.name(),
        .avatarUrl = person.avatarUrl,
        .joinedAt = IsoDateTime::now().toUtc() };
}

void PartyArea::admitInvitedMadeUpFriends(Party& party)
{
    if (party.status != QLatin1String("lobby"))
        return;
    for (const QString& userId : std::as_const(party.invited)) {
        if (int(party.members.size()) >= maxMembers(party.intent))
            return;
        if (!isMember(party, userId) && FakeRoutes::someone(*m_backend, userId).madeUp
            && m_backend->area<FriendArea>().areFriends(party.hostUserId, userId))
            party.members.append(newMember(userId));
    }
}

PartyArea::Json PartyArea::toJson(const Party& party) const
{
    Json members = Json::array();
    for (const Member& member : party.members) {
        members.push_back({ { "user_id", member.userId.toStdString() },
            { "display_name", member.displayName.toStdString() }, { "username", member.username.toStdString() },
            { "avatar_url", member.avatarUrl ? Json(member.avatarUrl->toStdString()) : Json(nullptr) },
            { "joined_at", member.joinedAt.toString().toStdString() }, { "is_guest", false },
            { "is_host", member.userId == party.hostUserId }, { "is_muted", party.muted.contains(member.userId) } });
    }
    Json muted = Json::array();
    for (const QString& id : party.muted)
        muted.push_back(id.toStdString());
    return Json { { "party_id", party.id.toStdString() }, { "share_code", party.shareCode.toStdString() },
        { "intent", party.intent.toStdString() }, { "status", party.status.toStdString() },
        { "host_user_id", party.hostUserId.toStdString() },
        { "room_id", party.roomId.isEmpty() ? Json(nullptr) : Json(party.roomId.toStdString()) },
        { "lobby_room_id", party.lobbyRoomId.toStdString() }, { "members", std::move(members) },
        { "muted_members", std::move(muted) }, { "total_participants", party.members.size() },
        { "created_at", party.createdAt.toString().toStdString() } };
}

bool PartyArea::isMember(const Party& party, const QString& userId)
{
    return std::any_of(party.members.begin(), party.members.end(), [&](const Member& m) { return m.userId == userId; });
}

PartyArea::Party* PartyArea::find(const RecordedRequest& request)
{
    const auto it = m_parties.find(request.params.value(QStringLiteral("partyId")));
    return it == m_parties.end() ? nullptr : &*it;
}

QString PartyArea::newShareCode() const
{
    QString code;
    do
        code = FakeRoutes::randomCode(6);
    while (m_byShareCode.contains(code));
    return code;
}
