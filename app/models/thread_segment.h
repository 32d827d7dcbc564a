#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One session's stretch of the conversation thread. Times are seconds since the epoch.
struct ThreadSegment {
    std::optional<QString> sessionId;
    std::optional<double> creationTimestamp;
    std::optional<double> endTimestamp;
    std::optional<QString> title;
    std::optional<QString> summary;

    // A time is a number or its decimal text (anything else gives none). Raises JsonFormatError
    // for a text field of another kind.
    static ThreadSegment fromJson(const Json& json);
    // All five keys, nulls included.
    Json toJson() const;

    bool operator==(const ThreadSegment&) const = default;
};
