#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The intake answers sent to the backend. The questionnaire fills the user id, gender, date of
// birth, spiritual affiliation and ethnicity; the other answers of the backend's form are always
// sent as null. An empty request is the questionnaire's starting point.
struct InTakeModelRequest {
    std::optional<QString> userId;
    std::optional<QString> gender;
    std::optional<QString> dob;
    std::optional<QString> spiritualAffiliation;
    std::optional<QString> nationality;
    std::optional<QString> ethnicity;
    std::optional<QString> religion;
    std::optional<QString> currentTherapyMotive;
    std::optional<QString> pastTherapyExperience;
    std::optional<QString> symptoms;
    std::optional<QString> familyMentalHistory;
    std::optional<QString> substanceUse;
    std::optional<QString> traumaHistory;
    std::optional<QString> supportSystem;
    std::optional<QString> selfHarm;
    std::optional<QString> medications;
    std::optional<QString> currentPastDiagnoses;
    std::optional<QString> copingStrategies;
    std::optional<QString> sleepAppetiteEnergy;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> physicalActivity;

    // All twenty-two keys in the backend's order, null for answers not given.
    Json toJson() const;

    bool operator==(const InTakeModelRequest&) const = default;
};
