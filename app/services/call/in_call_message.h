#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The data messages the two clients of a call exchange on the meeting's topic "chat": one JSON
// object {"type", "data", "timestamp"}, keys in this order, the time in whole milliseconds since
// the epoch. Both rooms speak exactly this format, so a native client and a desktop client
// understand each other.
namespace InCallMessage {

inline constexpr auto kChat = "chat";
inline constexpr auto kTyping = "typing";
inline constexpr auto kIcebreaker = "icebreaker";
inline constexpr auto kPhotoRequest = "photoRequest";
inline constexpr auto kPhotoResponse = "photoResponse";
inline constexpr auto kPhotoCountdown = "photoCountdown";
inline constexpr auto kEndCall = "endCall";
inline constexpr auto kExtension = "extension";

// The envelope's text.
QString encode(const QString& type, const Json& data, qint64 timestampMs);

// The "data" of each type, keys in the order the other client expects.
Json chatData(const QString& text);
Json typingData(bool isTyping);
Json icebreakerData(bool isVisible, int questionIndex);
Json photoRequestData();
Json photoResponseData(bool approved);
// Always 3 seconds, whatever the sender's countdown shows.
Json photoCountdownData();
Json endCallData(qint64 timestampMs);
// extensionType: "fifteenMinutes" or "unlimited"; coverBoth: the sender paid for both users.
Json extensionData(const QString& extensionType, bool coverBoth, qint64 timestampMs);

// A received envelope: its "type" (none when absent or null) and its "data" (an empty object when
// absent or null). The envelope's "timestamp" is not read.
struct Envelope {
    std::optional<QString> type;
    Json data = Json::object();
};

// Reads text by the rules every receiver shares. Raises JsonFormatError when the text is not JSON,
// not an object, or holds a "type" that is not text or a "data" that is not an object.
Envelope read(const QString& text);

} // namespace InCallMessage
