#pragma once

#include "app/models/friend_info.h"
#include "app/utils/wire_json.h"

#include <QList>

// The user's friends and their number.
struct FriendsListResponse {
    QList<FriendInfo> friends;
    // The answer's count, or the number of friends read when it gives none.
    qint64 count = 0;

    // Raises JsonFormatError for a friend that cannot be read or a value of the wrong kind.
    static FriendsListResponse fromJson(const Json& json);
};
