#include "app/models/friend_request.h"

#include "app/utils/json_date_time.h"
#include "app/utils/json_or_null.h"

FriendRequest FriendRequest::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("FriendRequest"));
    FriendRequest request;
    request.requestId = r.string("request_id");
    request.fromUserId = r.string("from_user_id");
    request.fromUserName = r.string("from_user_name");
    request.fromUserAvatar = r.optString("from_user_avatar");
    request.toUserId = r.string("to_user_id");
    request.toUserName = r.optString("to_user_name").value_or(QString());
    request.toUserAvatar = r.optString("to_user_avatar");
    request.status = FriendRequestStatusText::fromString(r.string("status"));
    request.message = r.optString("message");
    request.amountCents = r.optInteger("amount_cents").value_or(kDefaultAmountCents);
    request.createdAt = JsonDateTime::read(r, "created_at");
    request.expiresAt = JsonDateTime::read(r, "expires_at");
    request.respondedAt = JsonDateTime::readOptional(r, "responded_at");
    return request;
}

Json FriendRequest::toJson() const
{
    Json json = Json::object();
    json["request_id"] = requestId;
    json["from_user_id"] = fromUserId;
    json["from_user_name"] = fromUserName;
    json["from_user_avatar"] = orNull(fromUserAvatar);
    json["to_user_id"] = toUserId;
    json["to_user_name"] = toUserName;
    json["to_user_avatar"] = orNull(toUserAvatar);
    json["status"] = FriendRequestStatusText::name(status);
    json["message"] = orNull(message);
    json["amount_cents"] = amountCents;
    json["created_at"] = JsonDateTime::toJson(createdAt);
    json["expires_at"] = JsonDateTime::toJson(expiresAt);
    json["responded_at"] = JsonDateTime::toJson(respondedAt);
    return json;
}

std::chrono::microseconds FriendRequest::timeRemaining() const
{
    const qint64 left = expiresAt.microsecondsSinceEpoch() - IsoDateTime::now().microsecondsSinceEpoch();
    return std::chrono::microseconds(std::max<qint64>(left, 0));
}

QString FriendRequest::timeRemainingFormatted() const
{
    using namespace std::chrono;
    const microseconds left = timeRemaining();
    if (left == microseconds::zero())
        return QStringLiteral("Expired");
    const qint64 hours = duration_cast<std::chrono::hours>(left).count();
    const qint64 minutesLeft = duration_cast<minutes>(left).count() % 60;
    if (hours >= 1)
        return QStringLiteral("%1h %2m left").arg(hours).arg(minutesLeft);
    return QStringLiteral("%1m left").arg(minutesLeft);
}
