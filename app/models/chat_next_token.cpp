#include "app/models/chat_next_token.h"

#include "app/utils/json_or_null.h"
#include "app/utils/lenient_json.h"

#include <cmath>

namespace {

std::optional<qint64> chatNextTokenReadTimestamp(const JsonReader& r)
{
    if (!r.hasValue("timestamp"))
        return std::nullopt;
    const Json& value = r.json().at("timestamp");
    // A number beyond the range of a count of seconds is no time: none, as for any other value.
    if (value.is_number())
        return WireJson::wholeNumber(value);
    if (value.is_string()) {
        const std::optional<double> seconds
            = LenientJson::epochSecondsFromText(QString::fromStdString(value.get_ref<const std::string&>()));
        if (seconds)
            return WireJson::wholeNumber(Json(std::round(*seconds)));
    }
    return std::nullopt;
}

} // namespace

ChatNextToken ChatNextToken::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ChatNextToken"));
    ChatNextToken token;
    token.sessionId = r.optString("session_id");
    token.timestamp = chatNextTokenReadTimestamp(r);
    token.cursor = r.optString("cursor");
    return token;
}

Json ChatNextToken::toJson() const
{
    Json json = Json::object();
    json["session_id"] = orNull(sessionId);
    json["timestamp"] = orNull(timestamp);
    json["cursor"] = orNull(cursor);
    return json;
}
