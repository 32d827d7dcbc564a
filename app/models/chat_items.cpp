#include "app/models/chat_items.h"

#include "app/utils/json_or_null.h"
#include "app/utils/lenient_json.h"

namespace {

// Absent or null: none; ISO-8601 text: its seconds (none when no date); a number as it is.
std::optional<double> readTimestamp(const JsonReader& r, const char* key)
{
    if (!r.hasValue(key))
        return std::nullopt;
    const Json& value = r.json().at(key);
    if (value.is_string())
        return LenientJson::epochSecondsFromText(QString::fromStdString(value.get_ref<const std::string&>()));
    if (value.is_number())
        return value.get<double>();
    r.fail(key, QStringLiteral("expected a number or a date text, found %1").arg(WireJson::kindName(value)));
}

// Read only when present, null included: the one key alone decides.
std::optional<double> readSentiment(const JsonReader& r)
{
    if (r.has("sentiment"))
        return LenientJson::decimal(r.json().at("sentiment"));
    if (r.has("sentiment_score"))
        return LenientJson::decimal(r.json().at("sentiment_score"));
    return std::nullopt;
}

std::optional<bool> readDayBoundary(const JsonReader& r)
{
    if (!r.has("is_day_boundary"))
        return std::nullopt;
    const Json& value = r.json().at("is_day_boundary");
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>()).compare(u"true", Qt::CaseInsensitive) == 0;
    if (value.is_number())
        return value.get<double>() != 0;
    return std::nullopt;
}

bool readSaved(const JsonReader& r)
{
    if (!r.has("is_saved"))
        return false;
    const Json& value = r.json().at("is_saved");
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string&>());
        return text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1";
    }
    return false;
}

} // namespace

ChatItems ChatItems::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ChatItems"));
    ChatItems item;
    item.messageText = r.optString("message_text");
    item.sender = r.optString("sender");
    item.timestamp = readTimestamp(r, "timestamp");
    item.sentiment = readSentiment(r);
    item.sessionId = r.optString("session_id");
    if (r.has("session_creation_timestamp"))
        item.sessionCreationTimestamp = LenientJson::decimal(r.json().at("session_creation_timestamp"));
    item.dayKey = r.optString("day_key");
    item.isDayBoundary = readDayBoundary(r);
    item.messageId = r.optString("message_id");
    item.assistantMessageId = r.optString("assistant_message_id");
    item.isSaved = readSaved(r);
    return item;
}

Json ChatItems::toJson() const
{
    Json json = Json::object();
    json["message_text"] = orNull(messageText);
    json["sender"] = orNull(sender);
    json["timestamp"] = orNull(timestamp);
    if (sentiment)
        json["sentiment"] = *sentiment;
    if (sessionId)
        json["session_id"] = *sessionId;
    if (sessionCreationTimestamp)
        json["session_creation_timestamp"] = *sessionCreationTimestamp;
    if (dayKey)
        json["day_key"] = *dayKey;
    if (isDayBoundary)
        json["is_day_boundary"] = *isDayBoundary;
    if (messageId)
        json["message_id"] = *messageId;
    if (assistantMessageId)
        json["assistant_message_id"] = *assistantMessageId;
    json["is_saved"] = isSaved;
    return json;
}
