#pragma once

#include "app/models/friend_request.h"

#include <QList>

// The friend requests test accounts see on the friends screen: two received and two sent (one
// of them declined), all of 500 cents, their times counted from now.
namespace FriendDemoRequests {

// Appends each demo request whose id its list lacks, so merging again adds nothing.
// currentUserId: the signed-in user, "mock-current-user" when unknown.
void merge(QList<FriendRequest>& received, QList<FriendRequest>& sent, const QString& currentUserId);

} // namespace FriendDemoRequests
