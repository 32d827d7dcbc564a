#include "app/models/sessions_data.h"

#include "app/utils/json_or_null.h"
#include "app/utils/lenient_json.h"

SessionsData SessionsData::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("SessionsData"));
    SessionsData session;
    session.sessionId = r.optString("session_id");
    if (r.hasValue("timestamp")) {
        const Json& value = r.json().at("timestamp");
        if (value.is_string())
            session.timestamp
                = LenientJson::epochSecondsFromText(QString::fromStdString(value.get_ref<const std::string&>()));
        else
            session.timestamp = r.number("timestamp");
    }
    session.title = r.optString("title");
    return session;
}

Json SessionsData::toJson() const
{
    Json json = Json::object();
    json["session_id"] = orNull(sessionId);
    json["timestamp"] = orNull(timestamp);
    json["title"] = orNull(title);
    return json;
}
