/*
 * Keeps the state of the friends screen and carries out its requests. After initialize has set the
 * user and the blocked ids, two loads fill the friends and the requests; actions on a request
 * report their result through a notice and reload what they changed. Request lists pass through
 * applyRequests, which derives the pending count and may start a friends load. Coroutines hold a
 * QPointer to the controller, since it can be destroyed while they wait. Views follow changed()
 * and read the texts and flags from the helpers at the end.
 */
#include "app/features/social/friends/friends_controller.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/social/contacts/test_accounts.h"
#include "app/features/social/friends/friend_demo_requests.h"
#include "app/features/social/within_deadline.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/safety_api.h"
#include "app/services/api/user_api_service.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {

QVariantMap friendsRequestProperties(const FriendRequest& request, const char* otherKey, const QString& other)
{
    return { { QStringLiteral("request_id"), request.requestId }, { QString::fromLatin1(otherKey), other } };
}

} // namespace

FriendsController::FriendsController(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<> FriendsController::initialize()
{
    QPointer<FriendsController> self(this);
    // The test account flag and the user id must be set before requests load, because
    // applyRequests uses both to merge the demo requests.
    m_isTestAccount = TestAccounts::contains(Preferences::instance().getEmail());
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    m_currentUserId = userId.value_or(QString());
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (token && !token->isEmpty()) {
        UserApiService users;
        const ApiResponse<QSet<QString>> blocked = co_await users.getBlockedUserIDs(*token);
        if (!self)
            co_return;
        if (blocked.success() && blocked.data())
            m_blocked = *blocked.data();
    }
    emit changed();
    // Neither load is awaited, so they run side by side. loadFriends goes first and raises
    // m_loadingFriends before its first wait, which stops applyRequests from starting a second
    // friends load meanwhile.
    loadFriends();
    loadFriendRequests();
}

QCoro::Task<> FriendsController::loadFriends()
{
    QPointer<FriendsController> self(this);
    m_loadingFriends = true;
    emit changed();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (self && token && !token->isEmpty()) {
        const ApiResponse<FriendsListResponse> loaded = co_await FriendRequestService::instance().getFriends(*token);
        // A failed load keeps the friends already shown.
        if (self && loaded.success() && loaded.data())
            m_friends = loaded.data()->friends;
        else if (self && !loaded.success())
            qDebug().noquote() << "Error loading friends: " + loaded.error().value_or(QString());
    }
    if (!self)
        co_return;
    // Reached with or without a token, so the loading state ends either way.
    m_loadingFriends = false;
    emit changed();
}

QCoro::Task<> FriendsController::loadFriendRequests()
{
    QPointer<FriendsController> self(this);
    m_loadingRequests = true;
    emit changed();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        m_loadingRequests = false;
        emit changed();
        co_return;
    }
    const QSet<QString> seen = MatchingPreferences::instance().getSeenFriendRequestIds();
    const ApiResponse<FriendRequestsResponse> loaded
        = co_await FriendRequestService::instance().getPendingRequests(*token);
    if (!self)
        co_return;
    const bool ok = loaded.success() && loaded.data();
    if (!loaded.success())
        qDebug().noquote() << "Error loading friend requests: " + loaded.error().value_or(QString());
    // Called after a failure as well, with null lists: the old lists stay, but the loading flag is
    // cleared and the derived values are refreshed.
    applyRequests(seen, ok ? &loaded.data()->received : nullptr, ok ? &loaded.data()->sent : nullptr);
    if (ok)
        markRequestsAsSeenAfterDelay();
}

// A null list means "keep the present one", while an empty list clears it. The demo merge has to
// come before the count so that its pending requests are included.
void FriendsController::applyRequests(
    const QSet<QString>& seen, const QList<FriendRequest>* received, const QList<FriendRequest>* sent)
{
    m_seenIds = seen;
    if (received)
        m_received = *received;
    if (sent)
        m_sent = *sent;
    if (m_isTestAccount)
        FriendDemoRequests::merge(m_received, m_sent, m_currentUserId);
    m_pendingCount = int(std::count_if(m_received.cbegin(), m_received.cend(),
        [](const FriendRequest& r) { return r.status == FriendRequestStatus::pending; }));
    m_loadingRequests = false;
    emit changed();
    // A sent request the other person has accepted made a friend the list does not hold yet.
    const bool newFriend = std::any_of(m_sent.cbegin(), m_sent.cend(), [this](const FriendRequest& r) {
        // For example, if a sent request to user B is accepted and B is missing from m_friends,
        // the friends are loaded again. loadFriends doesn't come back here, so the two can't call
        // each other in a loop.
        return r.status == FriendRequestStatus::accepted
            && std::none_of(m_friends.cbegin(), m_friends.cend(),
                [&r](const FriendInfo& friendInfo) { return friendInfo.userId == r.toUserId; });
    });
    if (newFriend && !m_loadingFriends)
        loadFriends();
}

// The delay leaves the new marks visible for a while before the requests count as seen.
void FriendsController::markRequestsAsSeenAfterDelay()
{
    QPointer<FriendsController> self(this);
    ClockTimer::singleShot(kMarkSeenDelayMs, this, [self] {
        if (!self)
            return;
        // Starts from the known ids, so requests no longer in the list stay seen. The received
        // list is read when the timer fires and may be newer than the one that started it.
        QSet<QString> seen = self->m_seenIds;
        for (const FriendRequest& request : self->m_received)
            seen.insert(request.requestId);
        MatchingPreferences::instance().saveSeenFriendRequestIds(seen);
        self->m_seenIds = seen;
        emit self->changed();
    });
}

// The request is taken by value, because the row it came from may be gone before the coroutine
// resumes. The tap is tracked before the token is checked, so it counts even if no call follows.
QCoro::Task<> FriendsController::acceptRequest(FriendRequest request)
{
    QPointer<FriendsController> self(this);
    MixpanelAnalyticsService::instance().track(QStringLiteral("friend_request_accept_tapped"),
        friendsRequestProperties(request, "from_user_id", request.fromUserId));
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    const ApiResponse<FriendRequest> accepted
        = co_await FriendRequestService::instance().acceptRequest(request.requestId, *token);
    if (!self)
        co_return;
    if (accepted.success()) {
        say(request.fromUserName + QStringLiteral(" is now your friend!"), Tone::success);
        // Accepting changes both lists: the request gets a new status and its sender becomes a
        // friend.
        loadFriends();
        loadFriendRequests();
        co_return;
    }
    say(accepted.error().value_or(QStringLiteral("Failed to accept request")), Tone::danger);
}

QCoro::Task<> FriendsController::declineRequest(FriendRequest request)
{
    QPointer<FriendsController> self(this);
    MixpanelAnalyticsService::instance().track(QStringLiteral("friend_request_decline_tapped"),
        friendsRequestProperties(request, "from_user_id", request.fromUserId));
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    const ApiResponse<FriendRequest> declined
        = co_await FriendRequestService::instance().declineRequest(request.requestId, *token);
    if (!self)
        co_return;
    if (declined.success()) {
        say(QStringLiteral("Request declined. Payment has been refunded as credit."), Tone::brand);
        // A declined request adds no friend, so the friends list isn't reloaded.
        loadFriendRequests();
        co_return;
    }
    say(declined.error().value_or(QStringLiteral("Failed to decline request")), Tone::danger);
}

QCoro::Task<> FriendsController::cancelRequest(FriendRequest request)
{
    QPointer<FriendsController> self(this);
    MixpanelAnalyticsService::instance().track(QStringLiteral("friend_request_cancel_tapped"),
        friendsRequestProperties(request, "to_user_id", request.toUserId));
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    // The deadline bounds the wait. No extra owner is passed, unlike in submitReport, as the
    // service is a shared instance and not a local object.
    const std::optional<ApiResponse<FriendRequest>> cancelled = co_await withinDeadline(
        FriendRequestService::instance().cancelRequest(request.requestId, *token), kRequestTimeoutMs);
    if (!self)
        co_return;
    if (cancelled && cancelled->success()) {
        say(QStringLiteral("Request cancelled. Your ") + amountText(request.amountCents)
                + QStringLiteral(" has been refunded."),
            Tone::brand);
        loadFriendRequests();
        co_return;
    }
    // An empty optional, meaning no answer in time, has no error text to read and must be tested
    // before error() is used.
    say(cancelled ? cancelled->error().value_or(QStringLiteral("Failed to cancel request"))
                  : QStringLiteral("Failed to cancel request"),
        Tone::danger);
}

QCoro::Task<> FriendsController::submitReport(QString reportedUserId, ReportType type, QString description)
{
    QPointer<FriendsController> self(this);
    MixpanelAnalyticsService::instance().track(QStringLiteral("user_reported"),
        QVariantMap { { QStringLiteral("reported_user_id"), reportedUserId },
            { QStringLiteral("report_type"), reportTypeTextForm(type) },
            { QStringLiteral("source"), QStringLiteral("friends_screen") } });
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    // The missing token is reported to the user, who would otherwise take the report as submitted.
    if (!token || token->isEmpty()) {
        say(QStringLiteral("Please log in to report users"), Tone::danger);
        co_return;
    }
    // The API object is shared with withinDeadline so that a call still running after the deadline
    // doesn't lose it when this coroutine ends.
    const auto safety = std::make_shared<const SafetyApi>(EnvConfig::apiBaseUrl());
    const std::optional<SafetyApiResponse<Json>> sent = co_await withinDeadline(
        safety->reportUser(description, type, reportedUserId, *token), kRequestTimeoutMs, safety);
    if (!self)
        co_return;
    if (!sent) {
        say(QStringLiteral("Failed to submit report. Please try again."), Tone::danger);
        co_return;
    }
    if (sent->success()) {
        say(QStringLiteral("Report submitted. Thank you for keeping our community safe."), Tone::success);
        co_return;
    }
    say(sent->error().value_or(QStringLiteral("Failed to submit report")), Tone::danger);
}

void FriendsController::showPreview(QList<FriendInfo> friends, QList<FriendRequest> received, QList<FriendRequest> sent,
    QSet<QString> blocked, QSet<QString> seen)
{
    // The friends must be in place before applyRequests compares them with accepted sent requests,
    // or it would start a real load. No timer is started here, so the given "new" marks stay and
    // no seen ids are saved.
    m_friends = std::move(friends);
    m_blocked = std::move(blocked);
    applyRequests(seen, &received, &sent);
}

QCoro::Task<> FriendsController::sendContactRequest(QString userId)
{
    if (userId.isEmpty())
        co_return;
    QPointer<FriendsController> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self || !token || token->isEmpty())
        co_return;
    MixpanelAnalyticsService::instance().track(
        QStringLiteral("friend_request_sent_via_contacts"), QVariantMap { { QStringLiteral("to_user_id"), userId } });
    const ApiResponse<FriendRequest> sent
        = co_await FriendRequestService::instance().sendRequest(userId, *token, QStringLiteral("contacts_import"));
    if (!self)
        co_return;
    if (sent.success()) {
        // Recorded only after success, so a failed request can be tried again.
        m_sentContactIds.insert(userId);
        emit changed();
        co_return;
    }
    const QString text = sent.error().value_or(QStringLiteral("Failed to send request"));
    // The weekly limit is recognised by a phrase in the error text. It gets a warning tone and 4
    // seconds instead of 3; if the wording changes, it falls back to the ordinary error.
    if (text.contains(QLatin1String("friend requests this week")))
        say(text, Tone::warning, 4'000);
    else
        say(text, Tone::danger, 3'000);
}

// Accepted requests are left out because the person belongs in the friends list. Other statuses
// stay, including declined or otherwise finished ones.
QList<FriendRequest> FriendsController::sentRows() const
{
    QList<FriendRequest> rows;
    for (const FriendRequest& request : m_sent) {
        if (request.status != FriendRequestStatus::accepted)
            rows << request;
    }
    return rows;
}

QString FriendsController::friendsPillText() const
{
    return QStringLiteral("My Friends (%1)").arg(m_friends.size());
}

QString FriendsController::requestsPillText() const
{
    // Counts the sent rows, not m_sent: with 2 received and 3 sent, one of those accepted, it
    // reads "Requests (4)".
    return QStringLiteral("Requests (%1)").arg(m_received.size() + sentRows().size());
}

bool FriendsController::hasPendingDot() const
{
    return m_pendingCount > 0;
}

bool FriendsController::isNew(const FriendRequest& request) const
{
    // Both tests are needed: an answered request isn't new even if its id was never marked as
    // seen.
    return request.status == FriendRequestStatus::pending && !m_seenIds.contains(request.requestId);
}

bool FriendsController::isBlockedSender(const FriendRequest& request) const
{
    return m_blocked.contains(request.fromUserId);
}

bool FriendsController::isUrgent(const FriendRequest& request)
{
    // The cast drops the minutes, so 5 hours 59 minutes counts as 5. A request with exactly
    // kUrgentHours hours left is not urgent yet.
    return std::chrono::duration_cast<std::chrono::hours>(request.timeRemaining()).count() < kUrgentHours;
}

QString FriendsController::amountText(qint64 cents)
{
    // Whole dollars lose the decimals: 1200 gives "$12". Otherwise the cents are padded to two
    // digits: 1205 leaves 5 and gives "$12.05", not "$12.5".
    if (cents % 100 == 0)
        return QStringLiteral("$%1").arg(cents / 100);
    return QStringLiteral("$%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QString FriendsController::formatDate(const IsoDateTime& date, const IsoDateTime& now)
{
    // Counts full spans of 24 hours, not calendar days: 30 hours ago gives 1, "Yesterday", and 50
    // hours ago gives 2, "2 days ago".
    const qint64 days = (now.microsecondsSinceEpoch() - date.microsecondsSinceEpoch()) / (24LL * 3'600'000'000LL);
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    // From 7 days on the date is shown in local time as month/day/year, without leading zeros.
    const QDate day = date.toDateTime().toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year());
}

// The one place where notices are emitted here; the controller leaves showing them to its
// listeners.
void FriendsController::say(const QString& text, Tone tone, qint64 durationMs)
{
    emit notice(Notice { text, tone, durationMs });
}
