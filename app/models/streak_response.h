#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The user's chat streak.
struct StreakResponse {
    std::optional<QString> message;
    std::optional<QString> userId;
    std::optional<qint64> currentStreak;
    std::optional<qint64> allTimeHighStreak;

    // Raises JsonFormatError for a value of the wrong kind.
    static StreakResponse fromJson(const Json& json);
    // All four keys, nulls included.
    Json toJson() const;

    bool operator==(const StreakResponse&) const = default;
};
