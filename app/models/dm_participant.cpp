#include "app/models/dm_participant.h"

#include "app/utils/json_or_null.h"

DMParticipant DMParticipant::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("DMParticipant"));
    return DMParticipant { r.string("user_id"), r.optString("display_name"), r.optString("avatar_url"),
        r.optBoolean("is_online").value_or(false) };
}

Json DMParticipant::toJson() const
{
    return Json { { "user_id", userId }, { "display_name", orNull(displayName) }, { "avatar_url", orNull(avatarUrl) },
        { "is_online", isOnline } };
}
