#include "app/models/friends_list_response.h"

FriendsListResponse FriendsListResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("FriendsListResponse"));
    FriendsListResponse response;
    if (const Json* friends = r.optArray("friends")) {
        for (const Json& item : *friends)
            response.friends.append(FriendInfo::fromJson(item));
    }
    response.count = r.optInteger("count").value_or(response.friends.size());
    return response;
}
