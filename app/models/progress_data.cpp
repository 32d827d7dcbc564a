#include "app/models/progress_data.h"

#include "app/utils/json_or_null.h"

ProgressData ProgressData::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ProgressData"));
    return ProgressData { r.optInteger("completed"), r.optInteger("total") };
}

Json ProgressData::toJson() const
{
    Json json = Json::object();
    json["completed"] = orNull(completed);
    json["total"] = orNull(total);
    return json;
}
