/*
 * Loads past call rooms along with the blocked, friend and pending user ids, and answers per-user
 * questions from those sets. A load runs as a coroutine that awaits one request after another and
 * checks after the waits that the controller still exists before touching members. Each change of
 * state ends in the changed signal, on which a view reads everything again. For a test account,
 * demo rooms are merged in after the requests, whether they succeeded or not.
 */
#include "app/features/history/match_history_controller.h"

#include "app/core/session/user_session.h"
#include "app/features/social/inbox/dm_demo_channels.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/user_api_service.h"
#include "app/services/api/video_chat_api.h"
#include "app/utils/preferences.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <memory>

namespace {

// Minutes are multiplied in 64 bits: 180 minutes are already 10'800'000'000 microseconds, too many
// for 32 bits.
constexpr qint64 kMinuteUs = 60'000'000LL;

// One row of the demo table. startMinutesAgo counts back to the start of the call, not its end,
// and lengthMinutes is added to that start.
struct DemoMatch {
    const char* roomId;
    const char* roomType;
    qint64 startMinutesAgo;
    qint64 lengthMinutes;
    const char* partnerId;
    const char* partnerName;
    const char* avatar;
    QStringList tags;
};

VideoParticipant historyDemoParticipant(
    const QString& id, const QString& name, std::optional<QString> avatar, const IsoDateTime& joined)
{
    VideoParticipant participant;
    participant.userId = id;
    participant.username = name;
    participant.avatarUrl = std::move(avatar);
    participant.joinedAt = joined;
    return participant;
}

} // namespace

MatchHistoryController::MatchHistoryController(QObject* parent)
    : QObject(parent)
{
}

// The test flag has to be set before the load, which reads it at its end. The returned task is not
// awaited: the coroutine runs at once up to its first wait, so isLoading() has been set and
// announced early on, and the rest follows from the event loop.
void MatchHistoryController::initialize()
{
    m_isTestAccount = DmDemoChannels::isTestAccount(Preferences::instance().getEmail());
    loadVideoHistory();
}

// Replaces all the state a load would fill and clears both flags before the single signal, so a
// listener never sees new rooms with old id sets.
void MatchHistoryController::present(QList<VideoRoom> rooms, std::optional<QString> currentUserId,
    QSet<QString> blocked, QSet<QString> friends, QSet<QString> pending)
{
    m_rooms = std::move(rooms);
    m_currentUserId = std::move(currentUserId);
    m_blockedUserIds = std::move(blocked);
    m_friendUserIds = std::move(friends);
    m_pendingUserIds = std::move(pending);
    m_isLoading = false;
    m_loadFailed = false;
    emit changed();
}

QList<MatchHistoryItem> MatchHistoryController::items() const
{
    return MatchHistoryItem::collapse(m_rooms, m_currentUserId.value_or(QString()));
}

// The order of the tests is the precedence. A blocked user gets no badge even if also a friend,
// and a friend with a request still pending shows as a friend.
MatchHistoryController::Badge MatchHistoryController::badgeFor(const QString& userId) const
{
    if (isBlocked(userId))
        return Badge::none;
    if (isFriend(userId))
        return Badge::friends;
    if (isPending(userId))
        return Badge::pending;
    return Badge::addFriend;
}

// Only the local set changes, so the badge follows at once without a reload. The next successful
// read of the requests replaces the whole set.
void MatchHistoryController::markPending(const QString& userId)
{
    m_pendingUserIds.insert(userId);
    emit changed();
}

void MatchHistoryController::markBlocked(const QString& userId)
{
    m_blockedUserIds.insert(userId);
    emit changed();
}

QCoro::Task<> MatchHistoryController::loadVideoHistory()
{
    // The controller can be destroyed while a request is awaited. The QPointer lives in the
    // coroutine frame and turns null then, so it has to be tested after a wait and before any
    // member is used.
    QPointer<MatchHistoryController> self(this);
    m_isLoading = true;
    emit changed();
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        // Without a token no request is made: the rooms and id sets stay as they were, and only
        // the loading flag is dropped.
        if (!token || token->isEmpty()) {
            m_isLoading = false;
            emit changed();
            co_return;
        }
        // No test of self follows this wait, as only locals are used until the one after the next
        // request.
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const auto users = std::make_shared<UserApiService>();
        const ApiResponse<QSet<QString>> blocked = co_await users->getBlockedUserIDs(*token);
        if (!self)
            co_return;
        // A failed answer keeps the previous set rather than emptying it, so a blocked partner
        // doesn't reappear by name because one request failed. Friends and requests are handled
        // the same way.
        if (blocked.success() && blocked.data())
            m_blockedUserIds = *blocked.data();
        const ApiResponse<FriendsListResponse> friends = co_await FriendRequestService::instance().getFriends(*token);
        if (!self)
            co_return;
        if (friends.success() && friends.data())
            m_friendUserIds = friendIdsOf(*friends.data());
        const ApiResponse<FriendRequestsResponse> requests
            = co_await FriendRequestService::instance().getPendingRequests(*token);
        if (!self)
            co_return;
        if (requests.success() && requests.data())
            m_pendingUserIds = pendingIdsOf(*requests.data());
        const std::optional<QList<VideoRoom>> rooms = co_await VideoChatApi::loadVideoHistory(*token);
        if (!self)
            co_return;
        // The user id is stored together with the rooms, since items() needs both to tell the
        // partner from the user.
        m_currentUserId = userId;
        // A history that could not be read is not an empty one: the rows shown stay.
        m_loadFailed = !rooms.has_value();
        if (rooms)
            m_rooms = *rooms;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error loading video history: ") + QString::fromUtf8(e.what());
        if (!self)
            co_return;
    }
    // This runs after the catch too, so a test account has its demo rooms even when a request
    // threw. A successful load has just replaced m_rooms, dropping the earlier demo rooms, so they
    // are added again each time.
    if (m_isTestAccount)
        mergeMockMatches(m_rooms, m_currentUserId);
    m_isLoading = false;
    emit changed();
}

QSet<QString> MatchHistoryController::friendIdsOf(const FriendsListResponse& friends)
{
    QSet<QString> ids;
    for (const FriendInfo& friendInfo : friends.friends)
        ids.insert(friendInfo.userId);
    return ids;
}

// Takes the other side of each request: the receiver of those sent, the sender of those received.
// Requests in another status are skipped, and a user with requests both ways counts once in the
// set.
QSet<QString> MatchHistoryController::pendingIdsOf(const FriendRequestsResponse& requests)
{
    QSet<QString> ids;
    for (const FriendRequest& request : requests.sent) {
        if (request.status == FriendRequestStatus::pending)
            ids.insert(request.toUserId);
    }
    for (const FriendRequest& request : requests.received) {
        if (request.status == FriendRequestStatus::pending)
            ids.insert(request.fromUserId);
    }
    return ids;
}

// Each unit is cut down, not rounded: 119 minutes give "1h ago" and 13 days give "1w ago". A time
// less than a minute back, or one ahead of now, gives "Just now".
QString MatchHistoryController::formatLastActive(const QDateTime& lastMatchedAt, const QDateTime& now)
{
    const qint64 minutes = lastMatchedAt.secsTo(now) / 60;
    if (minutes < 1)
        return QStringLiteral("Just now");
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1h ago").arg(hours);
    const qint64 days = hours / 24;
    if (days >= 7)
        return QStringLiteral("%1w ago").arg(days / 7);
    return QStringLiteral("%1d ago").arg(days);
}

// Each room is ended and has two participants, the user first and the partner second. The first
// one starts 180 minutes before now and lasts 15, so it ended 165 minutes ago. Without a user id a
// fixed placeholder id stands for the user.
QList<VideoRoom> MatchHistoryController::mockRooms(const std::optional<QString>& currentUserId, const IsoDateTime& now)
{
    const DemoMatch matches[] = {
        { "mock-room-1", "ONE_ON_ONE", 180, 15, "mock-match-1", "Ava Thompson", "https://cdn.talvio.app/demo/ava.jpg",
            {} },
        { "mock-room-2", "ONE_ON_ONE", 24 * 60, 22, "mock-match-2", "Noah Bennett",
            "https://cdn.talvio.app/demo/noah.jpg", {} },
        { "mock-room-3", "ONE_ON_ONE", 2 * 24 * 60, 8, "mock-match-3", "Lena Ortiz",
            "https://cdn.talvio.app/demo/lena.jpg", {} },
        { "mock-room-4", "INTEREST_BASED", 4 * 24 * 60, 35, "mock-match-4", "Sam Patel",
            "https://cdn.talvio.app/demo/sam.jpg", { QStringLiteral("technology"), QStringLiteral("startups") } },
    };
    QList<VideoRoom> rooms;
    for (const DemoMatch& match : matches) {
        const IsoDateTime start
            = IsoDateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() - match.startMinutesAgo * kMinuteUs);
        VideoRoom room;
        room.roomId = QString::fromLatin1(match.roomId);
        room.roomType = QString::fromLatin1(match.roomType);
        room.status = QStringLiteral("ENDED");
        room.createdAt = start;
        room.startedAt = start;
        room.endedAt
            = IsoDateTime::fromMicrosecondsSinceEpoch(start.microsecondsSinceEpoch() + match.lengthMinutes * kMinuteUs);
        room.maxParticipants = 10;
        // Rooms without tags leave the field at its default instead of assigning an empty list.
        if (!match.tags.isEmpty())
            room.interestTags = match.tags;
        room.recordingEnabled = false;
        room.isPublic = true;
        room.currentParticipantCount = 0;
        room.participants = QList<VideoParticipant> {
            historyDemoParticipant(
                currentUserId.value_or(QStringLiteral("mock-current-user")), QStringLiteral("Me"), std::nullopt, start),
            historyDemoParticipant(QString::fromLatin1(match.partnerId), QString::fromUtf8(match.partnerName),
                QString::fromLatin1(match.avatar), start),
        };
        rooms.append(room);
    }
    return rooms;
}

// Matching by room id keeps the merge repeatable: after a failed load rooms still holds the demo
// rooms of the last merge, and they are not added twice. Those kept also keep their earlier times.
void MatchHistoryController::mergeMockMatches(QList<VideoRoom>& rooms, const std::optional<QString>& currentUserId)
{
    for (const VideoRoom& demo : mockRooms(currentUserId, IsoDateTime::now())) {
        const bool held = std::any_of(
            rooms.begin(), rooms.end(), [&](const VideoRoom& room) { return room.roomId == demo.roomId; });
        if (!held)
            rooms.append(demo);
    }
}
