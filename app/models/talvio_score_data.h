#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The user's score as the insight screens show it.
struct TalvioScoreData {
    std::optional<double> currentScore;
    std::optional<double> confidence;
    std::optional<QString> lastCalculated;
    std::optional<QString> version;
    std::optional<QString> trend;
    std::optional<QString> riskLevel;
    std::optional<QString> interpretation;

    // The two numbers may be written with or without a decimal point. Raises JsonFormatError for
    // a value of the wrong kind.
    static TalvioScoreData fromJson(const Json& json);
    // All seven keys, nulls included.
    Json toJson() const;

    bool operator==(const TalvioScoreData&) const = default;
};
