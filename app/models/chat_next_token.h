#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// Where the next, older page of the conversation thread starts.
struct ChatNextToken {
    std::optional<QString> sessionId;
    // Whole seconds since the epoch.
    std::optional<qint64> timestamp;
    std::optional<QString> cursor;

    // The time: a number truncated, ISO-8601 text rounded to the nearest second (halves away from
    // zero), anything else none. Raises JsonFormatError for a text field of another kind.
    static ChatNextToken fromJson(const Json& json);
    // All three keys, nulls included.
    Json toJson() const;

    bool operator==(const ChatNextToken&) const = default;
};
