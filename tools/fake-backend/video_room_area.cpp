#include "tools/fake-backend/video_room_area.h"

#include "app/utils/wire_json.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/matchmaking_area.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

#include <algorithm>

FAKE_BACKEND_AREA(VideoRoomArea);

namespace {

using Json = nlohmann::ordered_json;

IsoDateTime now()
{
    return IsoDateTime::now().toUtc();
}

Json timeOrNull(const std::optional<IsoDateTime>& time)
{
    return time ? Json(time->toString().toStdString()) : Json(nullptr);
}

QString randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64());
}

int limitOf(const RecordedRequest& request, int fallback)
{
    bool ok = false;
    const int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
    return ok && limit > 0 ? std::min(limit, 100) : fallback;
}

} // namespace

void VideoRoomArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    const auto route = [&](const QByteArray& method, const QString& path, FakeRoutes::UserHandler handler) {
        server.on(method, path, FakeRoutes::signedIn(backend, std::move(handler)));
    };
    route("GET", "/video/rooms/search", [this](const RecordedRequest& r, const Identity&) { return search(r); });
    route("GET", "/video/history", [this, &backend](const RecordedRequest& r, const Identity& who) {
        // The past call with Maya is there from the start.
        backend.area<DmArea>().welcome(who);
        return history(r, who);
    });
    route("GET", "/video/room/{roomId}", [this](const RecordedRequest& r, const Identity&) { return details(r); });
    route(
        "POST", "/video/room/create", [this](const RecordedRequest& r, const Identity& who) { return create(r, who); });
    route("POST", "/video/room/join", [this](const RecordedRequest& r, const Identity& who) { return join(r, who); });
    // The web app's room, where the desktop room falls back when its web view cannot hold the
    // meeting: the stand-in only says which room the browser took over.
    server.on("GET", "/web/room", [this](const RecordedRequest& r) {
        const QString roomId = r.queryValue(QStringLiteral("room_id"));
        if (!find(roomId) || r.queryValue(QStringLiteral("token")).isEmpty())
            return FakeResponse::text(
                "<!doctype html><title>Talvio</title><p>This room is not open.</p>", 404, "text/html; charset=utf-8");
        return FakeResponse::text(QStringLiteral("<!doctype html><title>Talvio</title><p>Room %1 goes on in this "
                                                 "browser (the local fake backend's stand-in of the web app).</p>")
                                      .arg(roomId.toHtmlEscaped())
                                      .toUtf8(),
            200, "text/html; charset=utf-8");
    });
    route("POST", "/video/room/leave", [this](const RecordedRequest& r, const Identity& who) { return leave(r, who); });
    // The meeting service's side: the meeting stand-in of a page tells when its attendee leaves.
    server.on("POST", "/meetings/{meetingId}/attendees/{attendeeId}/leave",
        [this](const RecordedRequest& r) { return leaveMeeting(r); });
    route("POST", "/video/session/end",
        [this](const RecordedRequest& r, const Identity& who) { return endSession(r, who); });
    route("GET", "/video/successful-connection-count", [this, &backend](const RecordedRequest&, const Identity& who) {
        // The past call with Maya counts from the start, as it shows in the history.
        backend.area<DmArea>().welcome(who);
        return FakeResponse::json({ { "successful_connections", successfulConnections(who.userId) } });
    });
    route("GET", "/video/extension/group-status",
        [this](const RecordedRequest& r, const Identity& who) { return extensionStatus(r, who); });
    route("POST", "/video/extension/group-request",
        [this](const RecordedRequest& r, const Identity& who) { return requestExtension(r, who); });
    // The match preview shares the room details' path pattern: added after it, so that it wins.
    route("GET", "/video/room/matchPreviewStatus", [&backend](const RecordedRequest& r, const Identity& who) {
        return backend.area<MatchmakingArea>().previewStatus(r, who);
    });

    // Public rooms that people are already in; the youth group is full.
    const QString devotional = openRoom("GROUP", "Morning Devotional", "host-grace", true, 50);
    m_rooms[devotional].tags = { "faith", "prayer" };
    addMember(m_rooms[devotional], "host-grace", "Grace").isHost = true;
    const QString books = openRoom("GROUP", "Sunday Book Club", "host-daniel", true, 20);
    m_rooms[books].tags = { "books", "faith" };
    addMember(m_rooms[books], "host-daniel", "Daniel").isHost = true;
    const QString youth = openRoom("GROUP", "Grace Youth Night", "host-miriam", true, 10);
    m_rooms[youth].tags = { "youth", "faith" };
    addMember(m_rooms[youth], "host-miriam", "Miriam").isHost = true;
    const QStringList youthMembers = { "Aaron", "Beth", "Caleb", "Dinah", "Eli", "Faith", "Gideon", "Hannah", "Isaac" };
    for (const QString& name : youthMembers)
        addMember(m_rooms[youth], QStringLiteral("youth-") + name.toLower(), name);
}

QString VideoRoomArea::openRoom(
    const QString& roomType, const QString& roomName, const QString& creatorUserId, bool isPublic, int maxParticipants)
{
    Room room;
    room.id = FakeRoutes::newId("room");
    room.type = roomType;
    room.name = roomName;
    room.creatorUserId = creatorUserId;
    room.inviteCode = FakeRoutes::randomCode(6);
    room.meetingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    room.status = QStringLiteral("ACTIVE");
    room.createdAt = now();
    room.isPublic = isPublic;
    room.maxParticipants = maxParticipants;
    const QString id = room.id;
    m_rooms.emplace(id, std::move(room));
    return id;
}

QString VideoRoomArea::seedPastCall(const QString& userId, const QString& userName, const QString& partnerId,
    const QString& partnerName, qint64 startedSecondsAgo, qint64 lengthSeconds)
{
    const QString id = openRoom(QStringLiteral("ONE_ON_ONE"), QString(), userId, false, 2);
    Room& room = m_rooms.at(id);
    const IsoDateTime start
        = IsoDateTime::fromMicrosecondsSinceEpoch(now().microsecondsSinceEpoch() - startedSecondsAgo * 1'000'000);
    const IsoDateTime end
        = IsoDateTime::fromMicrosecondsSinceEpoch(start.microsecondsSinceEpoch() + lengthSeconds * 1'000'000);
    room.createdAt = start;
    room.startedAt = start;
    room.endedAt = end;
    room.status = QStringLiteral("ENDED");
    addMember(room, userId, userName);
    addMember(room, partnerId, partnerName);
    for (Member& member : room.members) {
        member.joinedAt = start;
        member.leftAt = end;
    }
    countConnection(room, userId, lengthSeconds);
    return id;
}

VideoRoomArea::Json VideoRoomArea::credentialsFor(
    const QString& roomId, const QString& userId, const QString& username, bool forCall)
{
    Room* room = find(roomId);
    if (!room)
        return nullptr;
    Member* member = activeMember(*room, userId);
    if (!member)
        return credentials(*room, addMember(*room, userId, username, forCall));
    if (forCall && !member->inCall)
        enterCall(*room, *member);
    return credentials(*room, *member);
}

VideoRoomArea::Json VideoRoomArea::roomJson(const QString& roomId) const
{
    const Room* room = find(roomId);
    return room ? toJson(*room) : Json(nullptr);
}

qint64 VideoRoomArea::successfulConnections(const QString& userId) const
{
    return m_successfulConnections.value(userId);
}

FakeResponse VideoRoomArea::search(const RecordedRequest& request) const
{
    const QString query = request.queryValue(QStringLiteral("q")).trimmed();
    const int limit = limitOf(request, 30);
    Json rooms = Json::array();
    for (const auto& [id, room] : m_rooms) {
        if (!room.isPublic || room.type != QLatin1String("GROUP") || room.status == QLatin1String("ENDED"))
            continue;
        const bool matches = query.isEmpty() || room.name.contains(query, Qt::CaseInsensitive)
            || room.tags.contains(query, Qt::CaseInsensitive);
        if (matches && int(rooms.size()) < limit)
            rooms.push_back(toJson(room));
    }
    const std::size_t total = rooms.size();
    return FakeResponse::json({ { "rooms", std::move(rooms) }, { "total", total } });
}

FakeResponse VideoRoomArea::history(const RecordedRequest& request, const Identity& who) const
{
    std::vector<const Room*> mine;
    for (const auto& [id, room] : m_rooms) {
        const bool member = std::any_of(
            room.members.begin(), room.members.end(), [&](const Member& m) { return m.userId == who.userId; });
        if (member)
            mine.push_back(&room);
    }
    std::sort(mine.begin(), mine.end(), [](const Room* a, const Room* b) { return a->createdAt > b->createdAt; });
    Json rooms = Json::array();
    for (std::size_t i = 0; i < mine.size() && int(i) < limitOf(request, 20); ++i)
        rooms.push_back(toJson(*mine[i]));
    return FakeResponse::json({ { "rooms", std::move(rooms) } });
}

FakeResponse VideoRoomArea::details(const RecordedRequest& request) const
{
    const Room* room = find(request.params.value(QStringLiteral("roomId")));
    if (!room)
        return FakeRoutes::error(404, QStringLiteral("Room not found"));
    return FakeResponse::json({ { "room", toJson(*room) } });
}

FakeResponse VideoRoomArea::create(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QString name = FakeRoutes::text(body, "room_name").trimmed();
    if (name.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("room_name is required"));
    const auto capacity = body.is_object() ? body.find("max_participants") : body.end();
    const int maxParticipants
        = capacity != body.end() && capacity->is_number_integer() ? std::clamp(capacity->get<int>(), 2, 50) : 10;
    const auto isPublic = body.is_object() ? body.find("is_public") : body.end();
    const QString id = openRoom(
        FakeRoutes::text(body, "room_type").isEmpty() ? QStringLiteral("GROUP") : FakeRoutes::text(body, "room_type"),
        name, who.userId, isPublic == body.end() || !isPublic->is_boolean() || isPublic->get<bool>(), maxParticipants);
    return FakeResponse::json({ { "room", toJson(m_rooms.at(id)) } }, 201);
}

FakeResponse VideoRoomArea::join(const RecordedRequest& request, const Identity& who)
{
    Room* room = find(FakeRoutes::text(request.json(), "room_id"));
    if (!room)
        return FakeRoutes::error(404, QStringLiteral("Room not found"));
    if (room->status == QLatin1String("ENDED"))
        return FakeRoutes::error(410, QStringLiteral("This room has ended"));
    Member* member = activeMember(*room, who.userId);
    if (!member && activeCount(*room) >= room->maxParticipants)
        return FakeRoutes::error(403, QStringLiteral("Room is full"));
    if (!member)
        member = &addMember(*room, who.userId, FakeRoutes::displayName(who));
    else if (!member->inCall)
        enterCall(*room, *member);
    return FakeResponse::json(credentials(*room, *member));
}

FakeResponse VideoRoomArea::leave(const RecordedRequest& request, const Identity& who)
{
    Room* room = find(FakeRoutes::text(request.json(), "room_id"));
    if (!room)
        return FakeRoutes::error(404, QStringLiteral("Room not found"));
    Member* member = activeMember(*room, who.userId);
    if (!member)
        return FakeRoutes::error(404, QStringLiteral("You are not in this room"));
    member->leftAt = now();
    countConnection(*room, who.userId,
        (member->leftAt->microsecondsSinceEpoch() - member->joinedAt.microsecondsSinceEpoch()) / 1'000'000);
    // A one-to-one call ends for both when one leaves.
    if (room->type == QLatin1String("ONE_ON_ONE") || activeCount(*room) == 0)
        endForAll(*room);
    return FakeResponse::json({ { "success", true } });
}

FakeResponse VideoRoomArea::leaveMeeting(const RecordedRequest& request)
{
    const QString meetingId = request.params.value(QStringLiteral("meetingId"));
    const QString attendeeId = request.params.value(QStringLiteral("attendeeId"));
    for (auto& [id, room] : m_rooms) {
        if (room.meetingId != meetingId)
            continue;
        for (Member& member : room.members) {
            if (member.attendeeId == attendeeId) {
                member.leftMeetingAt = now();
                FakeResponse left = FakeResponse::empty();
                // The page's origin is its own loopback server's.
                left.headers.append(qMakePair(QByteArray("Access-Control-Allow-Origin"), QByteArray("*")));
                return left;
            }
        }
    }
    return FakeRoutes::error(404, QStringLiteral("No such attendee"));
}

bool VideoRoomArea::hasLeftMeeting(const QString& attendeeId) const
{
    for (const auto& [id, room] : m_rooms) {
        for (const Member& member : room.members) {
            if (member.attendeeId == attendeeId)
                return member.leftMeetingAt.has_value();
        }
    }
    return false;
}

FakeResponse VideoRoomArea::endSession(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    Room* room = find(FakeRoutes::text(body, "room_id"));
    if (!room)
        return FakeRoutes::error(404, QStringLiteral("Room not found"));
    const auto duration = body.find("duration_seconds");
    if (duration == body.end() || !duration->is_number_integer() || duration->get<qint64>() < 0)
        return FakeRoutes::error(400, QStringLiteral("duration_seconds must be a whole number"));
    if (Member* member = activeMember(*room, who.userId))
        member->leftAt = now();
    // A one-to-one call ends for both when one ends it.
    if (room->type != QLatin1String("GROUP") || activeCount(*room) == 0)
        endForAll(*room);
    const bool successful = duration->get<qint64>() >= kSuccessfulSessionSeconds;
    if (successful)
        countConnection(*room, who.userId, duration->get<qint64>());
    return FakeResponse::json({ { "success", true }, { "session_id", FakeRoutes::newId("session").toStdString() },
        { "room_id", room->id.toStdString() }, { "duration_seconds", *duration },
        { "successful_connection", successful } });
}

FakeResponse VideoRoomArea::extensionStatus(const RecordedRequest& request, const Identity& who)
{
    Room* room = find(request.queryValue(QStringLiteral("room_id")));
    if (!room)
        return FakeRoutes::error(404, QStringLiteral("Room not found"));
    Json answer = extensionJson(*room);
    if (!room->pool)
        return FakeResponse::json(answer);
    SharePool& pool = *room->pool;
    // The other members pay a few polls later; those who left never do.
    if (++pool.polls % kPollsPerShare == 0) {
        for (const QString& userId : pool.required) {
            if (!pool.covered.contains(userId) && activeMember(*room, userId)) {
                pool.covered.append(userId);
                break;
            }
        }
    }
    if (isFull(pool)) {
        grant(*room, pool.extension);
        answer = extensionJson(*room);
        answer["extension_granted"] = true;
    } else {
        answer["extension_granted"] = false;
        const qint64 waited = (now().microsecondsSinceEpoch() - pool.startedAt.microsecondsSinceEpoch()) / 1'000'000;
        if (waited >= kPoolTimeoutSeconds) {
            answer.update(poolJson(*room, who.userId));
            answer["timed_out"] = true;
            room->pool.reset();
            return FakeResponse::json(answer);
        }
    }
    answer.update(poolJson(*room, who.userId));
    return FakeResponse::json(answer);
}

FakeResponse VideoRoomArea::requestExtension(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    Room* room = find(FakeRoutes::text(body, "room_id"));
    if (!room)
        return FakeRoutes::error(404, QStringLiteral("Room not found"));
    if (!activeMember(*room, who.userId))
        return FakeRoutes::error(403, QStringLiteral("You are not in this room"));
    static const QStringList types { "fifteenMinutes", "thirtyMinutes", "unlimited" };
    const QString type = FakeRoutes::text(body, "extension_type");
    if (!types.contains(type))
        return FakeRoutes::error(400, QStringLiteral("Unknown extension type"));
    if (room->extension && !room->extension->until)
        return FakeRoutes::error(409, QStringLiteral("This call is already extended"));
    const QString scope = FakeRoutes::text(body, "cover_scope");
    const Extension extension { type, scope, FakeRoutes::text(body, "product_code"), who.userId, std::nullopt };
    // A share for the whole group grants at once; a share for oneself or one's party waits for
    // the others.
    if (!room->pool)
        room->pool = SharePool { extension, partyOf(*room, who.userId, true) + partyOf(*room, who.userId, false), {},
            now(), 0 };
    SharePool& pool = *room->pool;
    const QStringList paidFor = scope == QLatin1String("group")
        ? partyOf(*room, who.userId, true) + partyOf(*room, who.userId, false)
        : scope == QLatin1String("party") ? partyOf(*room, who.userId, true)
                                          : QStringList { who.userId };
    for (const QString& userId : paidFor) {
        if (!pool.covered.contains(userId))
            pool.covered.append(userId);
    }
    Json answer;
    if (isFull(pool)) {
        grant(*room, extension);
        answer = extensionJson(*room);
        answer["extension_granted"] = true;
    } else {
        answer = extensionJson(*room);
        answer["extension_granted"] = false;
        answer.update(poolJson(*room, who.userId));
    }
    answer["product_code"] = extension.productCode.toStdString();
    return FakeResponse::json(answer);
}

bool VideoRoomArea::isFull(const SharePool& pool)
{
    return std::all_of(pool.required.begin(), pool.required.end(),
        [&](const QString& userId) { return pool.covered.contains(userId); });
}

void VideoRoomArea::grant(Room& room, const Extension& extension)
{
    static const QHash<QString, int> minutes { { "fifteenMinutes", 15 }, { "thirtyMinutes", 30 }, { "unlimited", 0 } };
    Extension granted = extension;
    if (minutes.value(extension.type) > 0) {
        const IsoDateTime from = room.extension && room.extension->until ? *room.extension->until : now();
        granted.until = IsoDateTime::fromMicrosecondsSinceEpoch(
            from.microsecondsSinceEpoch() + qint64(minutes.value(extension.type)) * 60'000'000, IsoDateTime::Zone::Utc);
    }
    room.extension = granted;
    room.pool.reset();
}

QStringList VideoRoomArea::partyOf(const Room& room, const QString& userId, bool own)
{
    QStringList active;
    for (const Member& member : room.members) {
        if (!member.leftAt)
            active.append(member.userId);
    }
    const qsizetype half = (active.size() + 1) / 2;
    const QStringList first = active.mid(0, half);
    const QStringList second = active.mid(half);
    const bool inFirst = first.contains(userId);
    return inFirst == own ? first : second;
}

VideoRoomArea::Json VideoRoomArea::poolJson(const Room& room, const QString& userId)
{
    const QStringList covered = room.pool ? room.pool->covered : QStringList();
    const int required = room.pool ? int(room.pool->required.size()) : activeCount(room);
    const auto countIn = [&](const QStringList& members) {
        return int(
            std::count_if(members.begin(), members.end(), [&](const QString& id) { return covered.contains(id); }));
    };
    const QStringList mine = partyOf(room, userId, true);
    const QStringList theirs = partyOf(room, userId, false);
    return Json { { "total_covered", countIn(mine) + countIn(theirs) }, { "total_required", required },
        { "my_team_covered", countIn(mine) }, { "my_team_required", mine.size() },
        { "opp_team_covered", countIn(theirs) }, { "opp_team_required", theirs.size() } };
}

VideoRoomArea::Member& VideoRoomArea::addMember(Room& room, const QString& userId, const QString& username, bool inCall)
{
    Member member;
    member.userId = userId;
    member.username = username;
    member.joinedAt = now();
    member.attendeeId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    member.joinToken = randomToken();
    member.isHost = userId == room.creatorUserId;
    member.inCall = inCall;
    room.members.append(member);
    if (inCall && !room.startedAt)
        room.startedAt = member.joinedAt;
    return room.members.last();
}

void VideoRoomArea::enterCall(Room& room, Member& member)
{
    // A peep is not the call: the call's time counts from the join, as the app counts it.
    member.inCall = true;
    member.joinedAt = now();
    if (!room.startedAt)
        room.startedAt = member.joinedAt;
}

VideoRoomArea::Member* VideoRoomArea::activeMember(Room& room, const QString& userId)
{
    for (Member& member : room.members) {
        if (member.userId == userId && !member.leftAt)
            return &member;
    }
    return nullptr;
}

int VideoRoomArea::activeCount(const Room& room)
{
    return int(std::count_if(room.members.begin(), room.members.end(), [](const Member& m) { return !m.leftAt; }));
}

VideoRoomArea::Json VideoRoomArea::toJson(const Room& room) const
{
    Json participants = Json::array();
    for (const Member& m : room.members) {
        const Json duration = m.leftAt
            ? Json((m.leftAt->microsecondsSinceEpoch() - m.joinedAt.microsecondsSinceEpoch()) / 1'000'000)
            : Json(nullptr);
        const std::optional<FakeRoutes::Person> person = FakeRoutes::person(*m_backend, m.userId);
        participants.push_back({ { "user_id", m.userId.toStdString() }, { "username", m.username.toStdString() },
            { "avatar_url", person && person->avatarUrl ? Json(*person->avatarUrl) : Json(nullptr) },
            { "joined_at", m.joinedAt.toString().toStdString() }, { "left_at", timeOrNull(m.leftAt) },
            { "duration_seconds", duration }, { "chime_attendee_id", m.attendeeId.toStdString() },
            { "is_host", m.isHost }, { "is_muted", false }, { "is_video_enabled", true }, { "is_verified", false } });
    }
    Json tags = Json::array();
    for (const QString& tag : room.tags)
        tags.push_back(tag.toStdString());
    return Json { { "room_id", room.id.toStdString() }, { "room_type", room.type.toStdString() },
        { "status", room.status.toStdString() }, { "created_at", room.createdAt.toString().toStdString() },
        { "started_at", timeOrNull(room.startedAt) }, { "ended_at", timeOrNull(room.endedAt) },
        { "max_participants", room.maxParticipants }, { "interest_tags", room.tags.isEmpty() ? Json(nullptr) : tags },
        { "creator_user_id", room.creatorUserId.toStdString() }, { "invite_code", room.inviteCode.toStdString() },
        { "chime_meeting_id", room.meetingId.toStdString() }, { "recording_enabled", false },
        { "is_public", room.isPublic }, { "current_participant_count", activeCount(room) },
        { "participants", std::move(participants) },
        { "room_name", room.name.isEmpty() ? Json(nullptr) : Json(room.name.toStdString()) } };
}

std::string VideoRoomArea::standInQuery(const Room& room) const
{
    // Where the stand-in tells that its attendee left.
    const QString attendees = m_backend->baseUrl().toString() + QStringLiteral("/meetings/") + room.meetingId
        + QStringLiteral("/attendees");
    const std::string told = "attendees=" + QUrl::toPercentEncoding(attendees).toStdString();
    if (room.standInPartner.isEmpty())
        return "?" + told;
    return "?partner=" + QUrl::toPercentEncoding(room.standInPartner).toStdString()
        + "&plays=" + QUrl::toPercentEncoding(room.standInPlays).toStdString() + "&" + told;
}

void VideoRoomArea::setStandInPartner(
    const QString& roomId, const QString& userId, const QString& name, const QString& plays)
{
    const auto room = m_rooms.find(roomId);
    if (room == m_rooms.end())
        return;
    room->second.standInPartnerId = userId;
    room->second.standInPartner = name;
    room->second.standInPlays = plays;
}

void VideoRoomArea::endForAll(Room& room)
{
    const IsoDateTime end = now();
    const bool recorded = std::any_of(
        room.members.begin(), room.members.end(), [&](const Member& m) { return m.userId == room.standInPartnerId; });
    if (!room.standInPartnerId.isEmpty() && !recorded) {
        Member partner;
        partner.userId = room.standInPartnerId;
        partner.username = room.standInPartner;
        partner.joinedAt = room.startedAt.value_or(room.createdAt);
        partner.attendeeId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        room.members.append(partner);
    }
    for (Member& member : room.members) {
        if (!member.leftAt)
            member.leftAt = end;
    }
    room.status = QStringLiteral("ENDED");
    if (!room.endedAt)
        room.endedAt = end;
}

void VideoRoomArea::countConnection(Room& room, const QString& userId, qint64 seconds)
{
    if (seconds < kSuccessfulSessionSeconds || room.counted.contains(userId))
        return;
    room.counted.insert(userId);
    ++m_successfulConnections[userId];
}

VideoRoomArea::Json VideoRoomArea::credentials(const Room& room, const Member& member) const
{
    // The meeting service's own records; the hosts are made up, nothing answers on them.
    const std::string id = room.meetingId.toStdString();
    const std::string screen = "wss://screen.meetings.fake-backend.test:443";
    const Json placement = {
        { "AudioHostUrl", "audio.meetings.fake-backend.test:3478" },
        { "AudioFallbackUrl", "wss://audio.meetings.fake-backend.test:443/calls/" + id },
        { "SignalingUrl", "wss://signal.meetings.fake-backend.test/control/" + id + standInQuery(room) },
        { "TurnControlUrl", "https://turn.meetings.fake-backend.test/v2/turn_sessions" },
        { "ScreenDataUrl", screen + "/v2/screen/" + id },
        { "ScreenViewingUrl", screen + "/ws/connect?passcode=null&viewer_uuid=null&X-BitHub-Call-Id=" + id },
        { "ScreenSharingUrl", screen + "/v2/screen/" + id },
        { "EventIngestionUrl", "https://ingest.meetings.fake-backend.test/v1/client-events" },
    };
    const Json meeting = { { "MeetingId", id }, { "MeetingHostId", nullptr },
        { "ExternalMeetingId", room.id.toStdString() }, { "MediaRegion", "us-east-1" }, { "MediaPlacement", placement },
        { "MeetingFeatures", nullptr }, { "PrimaryMeetingId", nullptr }, { "TenantIds", Json::array() },
        { "MeetingArn", "arn:aws:chime:us-east-1:000000000000:meeting/" + id } };
    const Json attendee = { { "ExternalUserId", member.userId.toStdString() },
        { "AttendeeId", member.attendeeId.toStdString() }, { "JoinToken", member.joinToken.toStdString() },
        { "Capabilities", { { "Audio", "SendReceive" }, { "Video", "SendReceive" }, { "Content", "SendReceive" } } } };
    return Json { { "meeting", meeting }, { "attendee", attendee } };
}

VideoRoomArea::Json VideoRoomArea::extensionJson(const Room& room)
{
    const std::optional<Extension>& extension = room.extension;
    const bool active = extension && (!extension->until || *extension->until > now());
    return Json { { "room_id", room.id.toStdString() }, { "extension_active", active },
        { "extension_type", extension ? Json(extension->type.toStdString()) : Json(nullptr) },
        { "cover_scope", extension ? Json(extension->coverScope.toStdString()) : Json(nullptr) },
        { "covered_by", extension ? Json(extension->coveredBy.toStdString()) : Json(nullptr) },
        { "extended_until", extension ? timeOrNull(extension->until) : Json(nullptr) } };
}

VideoRoomArea::Room* VideoRoomArea::find(const QString& roomId)
{
    const auto it = m_rooms.find(roomId);
    return it == m_rooms.end() ? nullptr : &it->second;
}

const VideoRoomArea::Room* VideoRoomArea::find(const QString& roomId) const
{
    const auto it = m_rooms.find(roomId);
    return it == m_rooms.end() ? nullptr : &it->second;
}
