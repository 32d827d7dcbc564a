#include "app/models/friend_info.h"

FriendInfo FriendInfo::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("FriendInfo"));
    r.optString("created_at");
    return FriendInfo { r.string("user_id"), r.optString("first_name").value_or(QString()),
        r.optString("last_name").value_or(QString()), r.optString("avatar_url") };
}

QString FriendInfo::displayName() const
{
    if (firstName.isEmpty() && lastName.isEmpty())
        return QStringLiteral("Unknown");
    if (!lastName.isEmpty())
        return firstName + QLatin1Char(' ') + lastName;
    return firstName;
}
