#include "app/models/sessions_response.h"

#include "app/utils/json_or_null.h"
#include "app/utils/json_record_list.h"

SessionsResponse SessionsResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("SessionsResponse"));
    SessionsResponse response;
    response.sessions = readRecordList<SessionsData>(r, "sessions");
    response.error = r.optString("error");
    response.count = r.optInteger("count");
    return response;
}

Json SessionsResponse::toJson() const
{
    Json json = Json::object();
    if (sessions)
        json["sessions"] = writeRecordList(*sessions);
    json["error"] = orNull(error);
    json["count"] = orNull(count);
    return json;
}
