#include "tools/fake-backend/matchmaking_area.h"

#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/party_area.h"
#include "tools/fake-backend/people_photo_area.h"
#include "tools/fake-backend/safety_area.h"
#include "tools/fake-backend/video_room_area.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>

FAKE_BACKEND_AREA(MatchmakingArea);

namespace {

using Json = nlohmann::ordered_json;

// The made-up people the queue matches users with.
constexpr std::array kPartners {
    MatchmakingArea::Partner { "partner-maya", "Maya", 27, "Austin, TX", true, "commits" },
    MatchmakingArea::Partner { "partner-jonah", "Jonah", 31, "Nashville, TN", false, "coversBoth" },
    MatchmakingArea::Partner { "partner-priya", "Priya", 24, "Chicago, IL", true, "noShow" },
};

Json stringList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(text.toStdString());
    return list;
}

} // namespace

FakeResponse MatchmakingArea::partnerPortrait(std::size_t index)
{
    return PeoplePhotoArea::portrait(QLatin1String(kPartners[index % kPartners.size()].userId));
}

const MatchmakingArea::Partner* MatchmakingArea::partner(const QString& userId)
{
    for (const Partner& made : kPartners) {
        if (userId == QLatin1String(made.userId))
            return &made;
    }
    return nullptr;
}

void MatchmakingArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("POST", "/video/matchmaking/join",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const Identity& who) { return join(r, who); }));
    server.on("GET", "/video/matchmaking/status",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest&, const Identity& who) { return status(who); }));
    server.on("DELETE", "/video/matchmaking/leave",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const Identity& who) {
            FakeResponse answer = leave(who);
            record(QStringLiteral("leave"), who.userId, r.json());
            return answer;
        }));
    server.on("POST", "/dev/matchmaking/timeout", [this](const RecordedRequest& r) {
        timeOut(r.queryValue(QStringLiteral("user_id")));
        return FakeResponse::json({ { "success", true } });
    });
    server.on("POST", "/video/matchmaking/respond",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return respond(r, who); }));
    server.on("POST", "/video/room/peepSubscribe",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return peepSubscribe(r, who); }));
}

int MatchmakingArea::count(const QString& kind, const QString& userId) const
{
    return int(std::count_if(
        m_recorded.begin(), m_recorded.end(), [&](const Recorded& r) { return r.kind == kind && r.userId == userId; }));
}

QStringList MatchmakingArea::responses(const QString& userId) const
{
    QStringList found;
    for (const Recorded& r : m_recorded) {
        if (r.kind == QLatin1String("respond") && r.userId == userId)
            found << FakeRoutes::text(r.body, "response");
    }
    return found;
}

bool MatchmakingArea::holds(const QString& userId) const
{
    return m_queue.contains(userId) || m_currentMatch.contains(userId);
}

void MatchmakingArea::timeOut(const QString& userId)
{
    const QStringList waiting = userId.isEmpty() ? m_queue.keys() : QStringList { userId };
    for (const QString& user : waiting) {
        if (m_queue.remove(user))
            m_timedOut.insert(user);
    }
}

FakeResponse MatchmakingArea::join(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QScopeGuard logged([&] { record(QStringLiteral("join"), who.userId, body); });
    if (!body.is_object() || !body.contains("interests") || !body["interests"].is_array())
        return FakeRoutes::error(400, QStringLiteral("interests must be a list"));
    if (m_backend->area<SafetyArea>().isRestricted(who.userId))
        return FakeResponse::json(
            { { "error", "account_restricted" }, { "message", "Your account cannot join video chats right now" } },
            403);
    const QString matchMode = FakeRoutes::text(body, "match_mode");
    const QString intent = FakeRoutes::text(body, "intent");
    // Friends and support are matched in groups: a one-to-one search for them is refused, so the
    // client falls back to group mode.
    if (matchMode == QLatin1String("1on1")
        && (intent == QLatin1String("make_friends") || intent == QLatin1String("emotional_support")))
        return FakeRoutes::error(403, QStringLiteral("solo_matching_unavailable"));
    const bool force = body.value("force", false) == true;
    if ((m_queue.contains(who.userId) || m_currentMatch.contains(who.userId)) && !force)
        return FakeRoutes::error(409, QStringLiteral("already_in_queue"));

    m_currentMatch.remove(who.userId);
    m_timedOut.remove(who.userId);
    Entry entry;
    entry.queueSessionId = FakeRoutes::newId("queue");
    entry.joinedAt = IsoDateTime::now().toUtc();
    for (const Json& interest : body["interests"]) {
        if (interest.is_string())
            entry.interests << QString::fromStdString(interest.get<std::string>());
    }
    const auto groupSize = body.find("max_group_size_preference");
    entry.groupMode = matchMode == QLatin1String("group")
        || (groupSize != body.end() && groupSize->is_number_integer() && groupSize->get<int>() > 2);
    m_queue.insert(who.userId, entry);
    return FakeResponse::json(waitingStatus(who.userId, entry));
}

FakeResponse MatchmakingArea::status(const Identity& who)
{
    if (const auto current = m_currentMatch.constFind(who.userId); current != m_currentMatch.constEnd())
        return FakeResponse::json(matchedStatus(m_matches[*current]));
    if (m_timedOut.contains(who.userId))
        return FakeResponse::json({ { "status", "TIMEOUT" }, { "reason_code", "timed_out" } });
    const auto queued = m_queue.find(who.userId);
    if (queued == m_queue.end())
        return FakeResponse::json({ { "status", "NOT_IN_QUEUE" }, { "reason_code", "not_queued" } });
    Entry& entry = *queued;
    if (++entry.polls < kPollsBeforeMatch)
        return FakeResponse::json(waitingStatus(who.userId, entry));

    // The scripted partner turns up.
    Match match;
    match.partner = &kPartners[std::size_t(m_nextPartner++) % kPartners.size()];
    match.userId = who.userId;
    match.queueSessionId = entry.queueSessionId;
    match.interests = entry.interests;
    match.joinedAt = entry.joinedAt;
    match.roomId
        = m_backend->area<VideoRoomArea>().openRoom(QStringLiteral("ONE_ON_ONE"), QString(), who.userId, false, 2);
    m_backend->area<VideoRoomArea>().setStandInPartner(match.roomId, QString::fromLatin1(match.partner->userId),
        QString::fromLatin1(match.partner->name), QString::fromLatin1(match.partner->plays));
    m_queue.erase(queued);
    m_currentMatch.insert(who.userId, match.roomId);
    const QString roomId = match.roomId;
    m_matches.insert(roomId, match);
    return FakeResponse::json(matchedStatus(m_matches[roomId]));
}

FakeResponse MatchmakingArea::leave(const Identity& who)
{
    m_timedOut.remove(who.userId);
    m_queue.remove(who.userId);
    m_currentMatch.remove(who.userId);
    return FakeResponse::json({ { "success", true } });
}

FakeResponse MatchmakingArea::respond(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QScopeGuard logged([&] { record(QStringLiteral("respond"), who.userId, body); });
    Match* match = matchOf(FakeRoutes::text(body, "room_id"), who.userId);
    if (!match) {
        // A party's group match is answered by the party's own backend.
        if (auto party = m_backend->area<PartyArea>().respondToMatch(
                FakeRoutes::text(body, "room_id"), FakeRoutes::text(body, "response"), who))
            return *party;
        return FakeRoutes::error(404, QStringLiteral("match_not_found"));
    }
    const QString key = FakeRoutes::text(body, "idempotency_key");
    if (!key.isEmpty() && match->actions.contains(key))
        return FakeResponse::json(
            { { "reason_code", "duplicate_action" }, { "error", "This action was already taken" } }, 409);
    if (match->declined)
        return FakeResponse::json({ { "reason_code", "match_expired" }, { "error", "This match has ended" } }, 409);
    if (!key.isEmpty())
        match->actions.insert(key);

    const QString response = FakeRoutes::text(body, "response");
    const std::string roomId = match->roomId.toStdString();
    if (response == QLatin1String("accept")) {
        if (match->userAccepted)
            return FakeResponse::json({ { "reason_code", "already_responded" } }, 409);
        // The partner has been waiting for the user's answer.
        match->userAccepted = match->partnerAccepted = true;
        return FakeResponse::json({ { "status", "both_accepted" }, { "room_id", roomId }, { "accepted_count", 2 },
            { "total_participants", 2 } });
    }
    if (response == QLatin1String("decline")) {
        match->declined = true;
        m_currentMatch.remove(who.userId);
        return FakeResponse::json(
            { { "status", "match_failed" }, { "room_id", roomId }, { "reason_code", "declined_by_you" } });
    }
    if (response == QLatin1String("peep")) {
        // The partner has accepted already: there is nothing left to show, and no peep is used.
        if (match->partnerAccepted) {
            match->userAccepted = true;
            return FakeResponse::json({ { "status", "both_accepted" }, { "room_id", roomId }, { "accepted_count", 2 },
                { "total_participants", 2 }, { "peeps_remaining_today", peepsRemaining(who.userId) } });
        }
        if (peepsRemaining(who.userId) == 0) {
            return FakeResponse::json({ { "reason_code", "daily_peep_limit_reached" }, { "retryable", false },
                                          { "peeps_remaining_today", 0 } },
                429);
        }
        ++m_peepsUsed[who.userId];
        // The partner watches the peep for a while before answering.
        match->acceptsAt = match->previews + kPollsWatchingPeep;
        const Json credentials = m_backend->area<VideoRoomArea>().credentialsFor(
            match->roomId, who.userId, FakeRoutes::displayName(who), false);
        return FakeResponse::json({ { "status", "peep_started" }, { "room_id", roomId },
            { "peeps_remaining_today", peepsRemaining(who.userId) }, { "chime_credentials", credentials } });
    }
    return FakeRoutes::error(400, QStringLiteral("response must be accept, decline or peep"));
}

FakeResponse MatchmakingArea::previewStatus(const RecordedRequest& request, const Identity& who)
{
    const QString roomId = request.queryValue(QStringLiteral("room_id"));
    Match* match = matchOf(roomId, who.userId);
    if (!match) {
        // A party's group match tells how far its acceptance has come.
        if (auto party = m_backend->area<PartyArea>().groupMatchStatus(roomId, who))
            return *party;
        return FakeRoutes::error(404, QStringLiteral("match_not_found"));
    }
    // The partner looks for a moment, then accepts.
    if (++match->previews >= match->acceptsAt)
        match->partnerAccepted = true;
    // A partner who never comes to the call does not peep either.
    const bool peeps = match->previews >= 1 && QLatin1String(match->partner->plays) != QLatin1String("noShow");
    return FakeResponse::json({ { "room_id", match->roomId.toStdString() }, { "partner_peeped", peeps },
        { "partner_accepted", match->partnerAccepted }, { "partner_declined", false },
        { "confirmation_status", confirmationOf(*match).toStdString() } });
}

FakeResponse MatchmakingArea::peepSubscribe(const RecordedRequest& request, const Identity& who)
{
    Match* match = matchOf(FakeRoutes::text(request.json(), "room_id"), who.userId);
    if (!match)
        return FakeRoutes::error(404, QStringLiteral("match_not_found"));
    const Json credentials = m_backend->area<VideoRoomArea>().credentialsFor(
        match->roomId, who.userId, FakeRoutes::displayName(who), false);
    return FakeResponse::json({ { "room_id", match->roomId.toStdString() }, { "chime_credentials", credentials } });
}

MatchmakingArea::Json MatchmakingArea::waitingStatus(const QString& userId, const Entry& entry) const
{
    const int waiting = int(m_queue.size());
    const int position = std::max(1, waiting);
    return Json { { "status", "WAITING" }, { "queue_position", position }, { "estimated_wait_seconds", 20 },
        { "queue_size", waiting + 4 }, { "joined_at", entry.joinedAt.toString().toStdString() },
        { "interests", stringList(entry.interests) }, { "total_chatting", 12 }, { "total_searching", waiting + 4 },
        { "queue_searching", waiting + 2 }, { "has_wait_data", true },
        { "wait_estimate",
            { { "p50_seconds", 20 }, { "p75_seconds", 45 }, { "estimate_source", "historical" },
                { "confidence", "medium" }, { "stats_as_of", IsoDateTime::now().toUtc().toString().toStdString() },
                { "version", "v2" } } },
        { "queue_session_id", entry.queueSessionId.toStdString() }, { "peeps_remaining_today", peepsRemaining(userId) },
        { "group_mode", entry.groupMode } };
}

MatchmakingArea::Json MatchmakingArea::matchedStatus(const Match& match) const
{
    const Partner& partner = *match.partner;
    return Json { { "status", "MATCHED" }, { "room_id", match.roomId.toStdString() }, { "queue_position", 0 },
        { "estimated_wait_seconds", 0 }, { "joined_at", match.joinedAt.toString().toStdString() },
        { "interests", stringList(match.interests) }, { "partner_name", partner.name }, { "partner_age", partner.age },
        { "partner_location", partner.location },
        { "partner_image_url", PeoplePhotoArea::photoUrl(*m_backend, QLatin1String(partner.userId)).toStdString() },
        { "partner_user_id", partner.userId }, { "partner_is_verified", partner.verified },
        { "confirmation_status", confirmationOf(match).toStdString() },
        { "queue_session_id", match.queueSessionId.toStdString() },
        { "peeps_remaining_today", peepsRemaining(match.userId) }, { "group_mode", false } };
}

QString MatchmakingArea::confirmationOf(const Match& match) const
{
    if (match.declined)
        return QStringLiteral("declined");
    if (match.userAccepted && match.partnerAccepted)
        return QStringLiteral("both_accepted");
    return match.partnerAccepted ? QStringLiteral("partner_accepted") : QStringLiteral("pending");
}

int MatchmakingArea::peepsRemaining(const QString& userId) const
{
    return std::max(0, kPeepsPerDay - m_peepsUsed.value(userId));
}

void MatchmakingArea::record(const QString& kind, const QString& userId, const Json& body)
{
    m_recorded.append({ kind, userId, body });
    QString detail = FakeRoutes::text(body, "response");
    // What a join asked for: the keys it sent, with the interests and the group size.
    if (kind == QLatin1String("join") && body.is_object()) {
        QStringList keys;
        for (const auto& item : body.items())
            keys << QString::fromStdString(item.key());
        detail = QStringLiteral("(%1; interests %2, max_group_size_preference %3)")
                     .arg(keys.join(QStringLiteral(", ")),
                         QString::fromStdString(body.value("interests", Json::array()).dump()),
                         QString::fromStdString(body.value("max_group_size_preference", Json()).dump()));
    }
    qInfo().noquote() << QStringLiteral("[matchmaking] %1%2 by %3; queue holds %4 waiting, %5 matched")
                             .arg(kind, detail.isEmpty() ? QString() : QLatin1Char(' ') + detail, userId)
                             .arg(m_queue.size())
                             .arg(m_currentMatch.size());
}

MatchmakingArea::Match* MatchmakingArea::matchOf(const QString& roomId, const QString& userId)
{
    const auto it = m_matches.find(roomId);
    return it != m_matches.end() && it->userId == userId ? &*it : nullptr;
}
