#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One past chat session.
struct SessionsData {
    std::optional<QString> sessionId;
    // Seconds since the epoch.
    std::optional<double> timestamp;
    std::optional<QString> title;

    // The time is a number or ISO-8601 text (none when it is no date). Raises JsonFormatError for
    // a time or text of another kind.
    static SessionsData fromJson(const Json& json);
    // All three keys, nulls included; read back unchanged by fromJson.
    Json toJson() const;

    bool operator==(const SessionsData&) const = default;
};
