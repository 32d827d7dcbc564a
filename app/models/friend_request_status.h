#pragma once

#include <QString>

// Where a friend request stands.
enum class FriendRequestStatus { pending, accepted, declined, expired };

namespace FriendRequestStatusText {

// The wire text, the member's name ("accepted").
QString name(FriendRequestStatus status);
// The member whose wire text equals text exactly; pending for any other text.
FriendRequestStatus fromString(const QString& text);

} // namespace FriendRequestStatusText
