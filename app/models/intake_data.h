#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The user's stored intake answers, one optional text per question.
struct IntakeData {
    std::optional<QString> gender;
    std::optional<QString> symptoms;
    std::optional<QString> selfHarm;
    std::optional<QString> pastTherapyExperience;
    std::optional<QString> currentPastDiagnoses;
    std::optional<QString> medications;
    std::optional<QString> familyMentalHistory;
    std::optional<QString> traumaHistory;
    std::optional<QString> copingStrategies;
    std::optional<QString> supportSystem;
    std::optional<QString> sleepAppetiteEnergy;
    std::optional<QString> currentTherapyMotive;
    std::optional<QString> substanceUse;
    std::optional<QString> nationality;
    std::optional<QString> religion;
    std::optional<QString> dob;
    std::optional<QString> ethnicity;
    std::optional<QString> physicalActivity;

    // Raises JsonFormatError when a present answer is not text.
    static IntakeData fromJson(const Json& json);
    // All eighteen keys in their order, nulls included.
    Json toJson() const;

    bool operator==(const IntakeData&) const = default;
};
