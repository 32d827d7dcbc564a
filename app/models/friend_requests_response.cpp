#include "app/models/friend_requests_response.h"

namespace {

QList<FriendRequest> requestsOf(const JsonReader& r, const char* key)
{
    QList<FriendRequest> requests;
    if (const Json* items = r.optArray(key)) {
        for (const Json& item : *items)
            requests.append(FriendRequest::fromJson(item));
    }
    return requests;
}

} // namespace

FriendRequestsResponse FriendRequestsResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("FriendRequestsResponse"));
    return FriendRequestsResponse { requestsOf(r, "received"), requestsOf(r, "sent") };
}
