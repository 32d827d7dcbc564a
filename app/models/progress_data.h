#pragma once

#include "app/utils/wire_json.h"

#include <optional>

// How far the user got through the intake questions.
struct ProgressData {
    std::optional<qint64> completed;
    std::optional<qint64> total;

    // Raises JsonFormatError when a present value is not an integer (3.0 is not).
    static ProgressData fromJson(const Json& json);
    // Both keys, nulls included.
    Json toJson() const;

    bool operator==(const ProgressData&) const = default;
};
