#pragma once

#include "app/models/friend_request_status.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <QString>

#include <chrono>
#include <optional>

// A paid friend request: its receiver accepts or declines it before it expires; a declined or
// expired request is refunded to its sender as credit.
struct FriendRequest {
    static constexpr qint64 kDefaultAmountCents = 500;

    QString requestId;
    QString fromUserId;
    QString fromUserName;
    std::optional<QString> fromUserAvatar;
    QString toUserId;
    QString toUserName;
    std::optional<QString> toUserAvatar;
    FriendRequestStatus status = FriendRequestStatus::pending;
    std::optional<QString> message;
    qint64 amountCents = kDefaultAmountCents;
    IsoDateTime createdAt;
    IsoDateTime expiresAt;
    std::optional<IsoDateTime> respondedAt;

    // Raises JsonFormatError for an absent required key (ids, the sender's name, status and the
    // two times), a value of the wrong kind or a time that is not a date.
    static FriendRequest fromJson(const Json& json);
    // The thirteen keys in their order, nulls included.
    Json toJson() const;

    // Until the expiry on the app's clock; zero once it has come.
    std::chrono::microseconds timeRemaining() const;
    // "Expired", "1h 30m left" or "0m left".
    QString timeRemainingFormatted() const;

    bool operator==(const FriendRequest&) const = default;
};
