#include "app/models/in_take_response_model.h"

#include "app/utils/json_or_null.h"

InTakeResponseModel InTakeResponseModel::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("InTakeResponseModel"));
    return InTakeResponseModel { r.string("message"), r.string("user_id"), r.optString("status") };
}

Json InTakeResponseModel::toJson() const
{
    Json json = { { "message", message }, { "user_id", userId } };
    json["status"] = orNull(status);
    return json;
}
