#pragma once

#include "app/models/friend_request.h"
#include "app/utils/wire_json.h"

#include <QList>

// The user's open friend requests, both ways.
struct FriendRequestsResponse {
    QList<FriendRequest> received;
    QList<FriendRequest> sent;

    // Raises JsonFormatError when a list is not a list or a request cannot be read.
    static FriendRequestsResponse fromJson(const Json& json);
};
