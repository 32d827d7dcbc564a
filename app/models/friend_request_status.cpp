#include "app/models/friend_request_status.h"

namespace FriendRequestStatusText {

QString name(FriendRequestStatus status)
{
    switch (status) {
    case FriendRequestStatus::pending:
        break;
    case FriendRequestStatus::accepted:
        return QStringLiteral("accepted");
    case FriendRequestStatus::declined:
        return QStringLiteral("declined");
    case FriendRequestStatus::expired:
        return QStringLiteral("expired");
    }
    return QStringLiteral("pending");
}

FriendRequestStatus fromString(const QString& text)
{
    for (const FriendRequestStatus status : { FriendRequestStatus::pending, FriendRequestStatus::accepted,
             FriendRequestStatus::declined, FriendRequestStatus::expired }) {
        if (text == name(status))
            return status;
    }
    return FriendRequestStatus::pending;
}

} // namespace FriendRequestStatusText
