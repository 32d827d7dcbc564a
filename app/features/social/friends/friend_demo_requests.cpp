/*
 * Builds four fixed friend requests and adds them to the caller's lists. Every time is an offset
 * in hours from a single reading of the clock, and the fixed ids are what keeps a repeated merge
 * from adding duplicates.
 */
#include "app/features/social/friends/friend_demo_requests.h"

#include <algorithm>

namespace {

// One hour in microseconds: 3,600 seconds of 1,000,000 each.
constexpr qint64 kDemoHourUs = 3'600'000'000;

// Negative hours lie in the past; the result is in UTC.
IsoDateTime demoHoursFromNow(const IsoDateTime& now, qint64 hours)
{
    return IsoDateTime::fromMicrosecondsSinceEpoch(
        now.microsecondsSinceEpoch() + hours * kDemoHourUs, IsoDateTime::Zone::Utc);
}

FriendRequest demoRequest(const char* id, const IsoDateTime& now, qint64 createdHours, qint64 expiresHours)
{
    FriendRequest request;
    request.requestId = QString::fromLatin1(id);
    request.amountCents = 500;
    request.createdAt = demoHoursFromNow(now, createdHours);
    request.expiresAt = demoHoursFromNow(now, expiresHours);
    return request;
}

// Compares ids only. An entry already in the list stays as it is, so a later merge does not move
// its times forward.
void appendDemoRequest(QList<FriendRequest>& list, FriendRequest request)
{
    const bool present = std::any_of(
        list.cbegin(), list.cend(), [&](const FriendRequest& held) { return held.requestId == request.requestId; });
    if (!present)
        list.append(std::move(request));
}

} // namespace

void FriendDemoRequests::merge(QList<FriendRequest>& received, QList<FriendRequest>& sent, const QString& currentUserId)
{
    // Read once, so that the offsets of all four requests share the same base.
    const IsoDateTime now = IsoDateTime::now();
    const QString me = currentUserId.isEmpty() ? QStringLiteral("mock-current-user") : currentUserId;
    const QString testUser = QStringLiteral("Test User");

    // Created 4 hours ago with 44 left, which makes a span of 48 hours. The other three keep the
    // same span.
    FriendRequest first = demoRequest("mock-req-1", now, -4, 44);
    first.fromUserId = QStringLiteral("mock-match-1");
    first.fromUserName = QStringLiteral("Jordan Reyes");
    first.fromUserAvatar = QStringLiteral("https://i.pravatar.cc/150?u=mock-match-1");
    first.toUserId = me;
    first.toUserName = testUser;
    appendDemoRequest(received, first);

    FriendRequest second = demoRequest("mock-req-2", now, -24, 24);
    second.fromUserId = QStringLiteral("mock-match-4");
    second.fromUserName = QStringLiteral("Hana Sato");
    second.fromUserAvatar = QStringLiteral("https://i.pravatar.cc/150?u=mock-match-4");
    second.toUserId = me;
    second.toUserName = testUser;
    appendDemoRequest(received, second);

    FriendRequest third = demoRequest("mock-req-3", now, -12, 36);
    third.fromUserId = me;
    third.fromUserName = testUser;
    third.toUserId = QStringLiteral("mock-match-2");
    third.toUserName = QStringLiteral("Mia Chen");
    third.toUserAvatar = QStringLiteral("https://i.pravatar.cc/150?u=mock-match-2");
    appendDemoRequest(sent, third);

    // The settled example: created 72 hours ago, declined 48 hours ago and past its expiry by 24
    // hours. The answer thus falls between creation and expiry.
    FriendRequest fourth = demoRequest("mock-req-4", now, -72, -24);
    fourth.fromUserId = me;
    fourth.fromUserName = testUser;
    fourth.toUserId = QStringLiteral("mock-match-3");
    fourth.toUserName = QStringLiteral("Leo Marsh");
    fourth.toUserAvatar = QStringLiteral("https://i.pravatar.cc/150?u=mock-match-3");
    fourth.status = FriendRequestStatus::declined;
    fourth.respondedAt = demoHoursFromNow(now, -48);
    appendDemoRequest(sent, fourth);
}
