#include "tools/fake-backend/friend_area.h"

#include "app/models/subscription_benefits.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/wallet_area.h"

FAKE_BACKEND_AREA(FriendArea);

namespace {

using Json = nlohmann::ordered_json;

IsoDateTime friendAreaNow()
{
    return IsoDateTime::now().toUtc();
}

IsoDateTime later(qint64 hours)
{
    return IsoDateTime::fromMicrosecondsSinceEpoch(
        friendAreaNow().microsecondsSinceEpoch() + hours * 3600LL * 1'000'000);
}

} // namespace

void FriendArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    const auto route = [&](const QByteArray& method, const QString& path, FakeRoutes::UserHandler handler) {
        server.on(
            method, path, FakeRoutes::signedIn(backend, [this, handler](const RecordedRequest& r, const Identity& who) {
                catchUp(who);
                return handler(r, who);
            }));
    };
    route("GET", "/friends", [this](const RecordedRequest&, const Identity& who) { return friends(who); });
    route("DELETE", "/friends/{userId}",
        [this](const RecordedRequest& r, const Identity& who) { return removeFriend(r, who); });
    route("GET", "/friend-requests", [this](const RecordedRequest&, const Identity& who) { return pending(who); });
    route("GET", "/friend-request/status/{userId}",
        [this](const RecordedRequest& r, const Identity& who) { return status(r, who); });
    route(
        "POST", "/friend-request/send", [this](const RecordedRequest& r, const Identity& who) { return send(r, who); });
    for (const char* action : { "accept", "decline", "cancel" }) {
        route("POST", QStringLiteral("/friend-request/%1/{requestId}").arg(QLatin1String(action)),
            [this, action](const RecordedRequest& r, const Identity& who) { return answer(r, who, action); });
    }
}

void FriendArea::catchUp(const Identity& who)
{
    // The caller's profile makes them someone others can befriend.
    m_backend->area<AccountArea>().profileOf(who.userId, who.email);
    if (!m_seeded.contains(who.userId)) {
        m_seeded.insert(who.userId);
        befriend(who.userId, QLatin1String(kSeedFriend));
        open(QLatin1String(kSeedRequester), who.userId);
    }
    const IsoDateTime at = friendAreaNow();
    for (auto& [id, request] : m_requests) {
        if (request.status != QLatin1String("pending"))
            continue;
        if (request.expiresAt < at) {
            request.status = QStringLiteral("expired");
        } else if (request.fromUserId == who.userId && FakeRoutes::someone(*m_backend, request.toUserId).madeUp) {
            request.status = QStringLiteral("accepted");
            request.respondedAt = at;
            befriend(request.fromUserId, request.toUserId);
        }
    }
}

FakeResponse FriendArea::friends(const Identity& who)
{
    QStringList ids = m_friends[who.userId].values();
    ids.sort();
    Json list = Json::array();
    for (const QString& userId : ids) {
        const FakeRoutes::Person person = FakeRoutes::someone(*m_backend, userId);
        list.push_back({ { "user_id", userId }, { "first_name", person.firstName }, { "last_name", person.lastName },
            { "avatar_url", person.avatarUrl ? Json(*person.avatarUrl) : Json(nullptr) } });
    }
    const std::size_t count = list.size();
    return FakeResponse::json({ { "friends", std::move(list) }, { "count", count } });
}

FakeResponse FriendArea::removeFriend(const RecordedRequest& request, const Identity& who)
{
    const QString other = request.params.value(QStringLiteral("userId"));
    if (!m_friends[who.userId].remove(other))
        return FakeRoutes::error(404, QStringLiteral("You are not friends"));
    m_friends[other].remove(who.userId);
    return FakeResponse::json({ { "success", true } });
}

FakeResponse FriendArea::pending(const Identity& who)
{
    // Answered requests stay listed with their status, as the service lists them.
    Json received = Json::array();
    Json sent = Json::array();
    for (const auto& [id, request] : m_requests) {
        if (request.toUserId == who.userId)
            received.push_back(requestJson(request));
        else if (request.fromUserId == who.userId)
            sent.push_back(requestJson(request));
    }
    return FakeResponse::json({ { "received", std::move(received) }, { "sent", std::move(sent) } });
}

FakeResponse FriendArea::status(const RecordedRequest& request, const Identity& who)
{
    const QString other = request.params.value(QStringLiteral("userId"));
    if (m_friends[who.userId].contains(other))
        return FakeResponse::json({ { "status", "accepted" } });
    // The latest request between the two, either way.
    const Request* latest = nullptr;
    for (const auto& [id, candidate] : m_requests) {
        const bool between = (candidate.fromUserId == who.userId && candidate.toUserId == other)
            || (candidate.fromUserId == other && candidate.toUserId == who.userId);
        if (between && (!latest || candidate.createdAt > latest->createdAt))
            latest = &candidate;
    }
    // A friendship that was ended leaves no status.
    if (!latest || latest->status == QLatin1String("accepted"))
        return FakeResponse::json({ { "status", nullptr } });
    return FakeResponse::json({ { "status", latest->status }, { "request_id", latest->id } });
}

FakeResponse FriendArea::send(const RecordedRequest& request, const Identity& who)
{
    const QString to = FakeRoutes::text(request.json(), "to_user_id");
    if (to.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("to_user_id is required"));
    if (to == who.userId)
        return FakeRoutes::error(400, QStringLiteral("You can't send a friend request to yourself"));
    if (!FakeRoutes::person(*m_backend, to))
        return FakeRoutes::error(404, QStringLiteral("User not found"));
    if (m_friends[who.userId].contains(to))
        return FakeRoutes::error(409, QStringLiteral("You're already friends"));
    for (const auto& [id, existing] : m_requests) {
        const bool between = (existing.fromUserId == who.userId && existing.toUserId == to)
            || (existing.fromUserId == to && existing.toUserId == who.userId);
        if (between && existing.status == QLatin1String("pending"))
            return FakeRoutes::error(409, QStringLiteral("A friend request is already pending"));
    }
    const int limit = weeklyLimit(who.userId);
    if (limit >= 0 && sentThisWeek(who.userId) >= limit) {
        return FakeResponse::json({ { "error", "Weekly friend request limit reached" },
                                      { "weekly_limit_exceeded", true }, { "weekly_requests_limit", limit } },
            429);
    }
    return FakeResponse::json(requestJson(open(who.userId, to)), 201);
}

FakeResponse FriendArea::answer(const RecordedRequest& request, const Identity& who, const char* action)
{
    const auto found = m_requests.find(request.params.value(QStringLiteral("requestId")));
    if (found == m_requests.end())
        return FakeRoutes::error(404, QStringLiteral("Friend request not found"));
    Request& friendRequest = found->second;
    const bool cancelling = qstrcmp(action, "cancel") == 0;
    const QString& allowed = cancelling ? friendRequest.fromUserId : friendRequest.toUserId;
    if (allowed != who.userId)
        return FakeRoutes::error(
            403, QStringLiteral("This friend request is not yours to %1").arg(QLatin1String(action)));
    if (friendRequest.status == QLatin1String("expired"))
        return FakeRoutes::error(410, QStringLiteral("This friend request has expired"));
    if (friendRequest.status != QLatin1String("pending"))
        return FakeRoutes::error(409, QStringLiteral("This friend request is no longer pending"));
    const bool accepting = qstrcmp(action, "accept") == 0;
    friendRequest.status = accepting ? QStringLiteral("accepted") : QStringLiteral("declined");
    friendRequest.respondedAt = friendAreaNow();
    if (accepting)
        befriend(friendRequest.fromUserId, friendRequest.toUserId);
    return FakeResponse::json(requestJson(friendRequest));
}

bool FriendArea::areFriends(const QString& a, const QString& b) const
{
    const auto found = m_friends.find(a);
    return found != m_friends.end() && found->second.contains(b);
}

void FriendArea::befriend(const QString& a, const QString& b)
{
    m_friends[a].insert(b);
    m_friends[b].insert(a);
}

FriendArea::Request& FriendArea::open(const QString& fromUserId, const QString& toUserId)
{
    Request request { FakeRoutes::newId("freq"), fromUserId, toUserId, QStringLiteral("pending"), friendAreaNow(),
        later(kExpiryHours), std::nullopt };
    const QString id = request.id;
    return m_requests[id] = std::move(request);
}

int FriendArea::sentThisWeek(const QString& userId) const
{
    const qint64 weekAgo = friendAreaNow().microsecondsSinceEpoch() - 7LL * 24 * 3600 * 1'000'000;
    int sent = 0;
    for (const auto& [id, request] : m_requests) {
        if (request.fromUserId == userId && request.createdAt.microsecondsSinceEpoch() > weekAgo)
            ++sent;
    }
    return sent;
}

int FriendArea::weeklyLimit(const QString& userId) const
{
    const QString plan = m_backend->area<WalletArea>().planType(userId);
    const SubscriptionTier tier = plan.isEmpty() ? SubscriptionTier::none
        : plan.contains(QLatin1String("basic"))  ? SubscriptionTier::basic
                                                 : SubscriptionTier::pro;
    return SubscriptionBenefits::forTier(tier).friendRequestsPerWeek;
}

FriendArea::Json FriendArea::requestJson(const Request& request) const
{
    const FakeRoutes::Person from = FakeRoutes::someone(*m_backend, request.fromUserId);
    const FakeRoutes::Person to = FakeRoutes::someone(*m_backend, request.toUserId);
    const auto avatar = [](const FakeRoutes::Person& p) { return p.avatarUrl ? Json(*p.avatarUrl) : Json(nullptr); };
    return { { "request_id", request.id }, { "from_user_id", request.fromUserId }, { "from_user_name", from.name() },
        { "from_user_avatar", avatar(from) }, { "to_user_id", request.toUserId }, { "to_user_name", to.name() },
        { "to_user_avatar", avatar(to) }, { "status", request.status }, { "message", nullptr },
        { "amount_cents", kAmountCents }, { "created_at", request.createdAt.toString() },
        { "expires_at", request.expiresAt.toString() },
        { "responded_at", request.respondedAt ? Json(request.respondedAt->toString()) : Json(nullptr) } };
}
