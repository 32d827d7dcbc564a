#include "app/models/dm_user_info.h"

DMUserInfo DMUserInfo::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("DMUserInfo"));
    return DMUserInfo { r.string("user_id"), r.string("app_instance_user_arn"),
        r.optBoolean("is_new_user").value_or(false) };
}

Json DMUserInfo::toJson() const
{
    return Json { { "user_id", userId }, { "app_instance_user_arn", appInstanceUserArn },
        { "is_new_user", isNewUser } };
}
