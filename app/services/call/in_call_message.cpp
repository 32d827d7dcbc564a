/*
 * Builds and reads the JSON text of a call's data messages. A sender takes a payload from one of
 * the data builders and passes it to encode, which wraps it with its type and time; read does the
 * reverse and lets its errors reach the caller. Nothing here keeps state or looks at a clock:
 * times come in as arguments.
 */
#include "app/services/call/in_call_message.h"

namespace InCallMessage {

QString encode(const QString& type, const Json& data, qint64 timestampMs)
{
    Json envelope = Json::object();
    envelope["type"] = type;
    envelope["data"] = data;
    envelope["timestamp"] = timestampMs;
    return WireJson::dump(envelope);
}

Json chatData(const QString& text)
{
    return Json { { "text", text } };
}

Json typingData(bool isTyping)
{
    return Json { { "isTyping", isTyping } };
}

Json icebreakerData(bool isVisible, int questionIndex)
{
    return Json { { "isVisible", isVisible }, { "questionIndex", questionIndex } };
}

Json photoRequestData()
{
    return Json::object();
}

Json photoResponseData(bool approved)
{
    return Json { { "approved", approved } };
}

Json photoCountdownData()
{
    return Json { { "seconds", 3 } };
}

Json endCallData(qint64 timestampMs)
{
    // This time travels inside the data, apart from the envelope's own, which read() leaves out of
    // its result.
    return Json { { "timestamp", timestampMs } };
}

Json extensionData(const QString& extensionType, bool coverBoth, qint64 timestampMs)
{
    return Json { { "extensionType", extensionType }, { "coverBoth", coverBoth }, { "timestamp", timestampMs } };
}

Envelope read(const QString& text)
{
    const Json json = WireJson::parse(text);
    const JsonReader reader(json, QStringLiteral("data message"));
    Envelope envelope;
    envelope.type = reader.optString("type");
    if (const Json* data = reader.optObject("data"))
        envelope.data = *data;
    return envelope;
}

} // namespace InCallMessage
