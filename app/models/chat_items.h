#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One stored message of the conversation thread. Times are seconds since the epoch.
struct ChatItems {
    std::optional<QString> messageText;
    // The chat screens act on "user" and "assistant".
    std::optional<QString> sender;
    std::optional<double> timestamp;
    std::optional<double> sentiment;
    std::optional<QString> sessionId;
    std::optional<double> sessionCreationTimestamp;
    std::optional<QString> dayKey;
    std::optional<bool> isDayBoundary;
    std::optional<QString> messageId;
    std::optional<QString> assistantMessageId;
    bool isSaved = false;

    // A time is a number or ISO-8601 text (none when it is no date); the sentiment, the session's
    // creation time and the flags accept numbers, text and booleans as the backend sends them.
    // Raises JsonFormatError for a text field or a time of another kind.
    static ChatItems fromJson(const Json& json);
    // message_text, sender, timestamp and is_saved always; the other keys only when set.
    Json toJson() const;

    bool operator==(const ChatItems&) const = default;
};
