#include "app/models/intake_data.h"

#include "app/utils/json_or_null.h"

#include <array>
#include <utility>

namespace {

using Field = std::optional<QString> IntakeData::*;

// The answers' keys, in the order the record writes them.
constexpr std::array<std::pair<const char*, Field>, 18> kFields { {
    { "gender", &IntakeData::gender },
    { "symptoms", &IntakeData::symptoms },
    { "self_harm", &IntakeData::selfHarm },
    { "past_therapy_experience", &IntakeData::pastTherapyExperience },
    { "current_past_diagnoses", &IntakeData::currentPastDiagnoses },
    { "medications", &IntakeData::medications },
    { "family_mental_history", &IntakeData::familyMentalHistory },
    { "trauma_history", &IntakeData::traumaHistory },
    { "coping_strategies", &IntakeData::copingStrategies },
    { "support_system", &IntakeData::supportSystem },
    { "sleep_appetite_energy", &IntakeData::sleepAppetiteEnergy },
    { "current_therapy_motive", &IntakeData::currentTherapyMotive },
    { "substance_use", &IntakeData::substanceUse },
    { "nationality", &IntakeData::nationality },
    { "religion", &IntakeData::religion },
    { "dob", &IntakeData::dob },
    { "ethnicity", &IntakeData::ethnicity },
    { "physical_activity", &IntakeData::physicalActivity },
} };

} // namespace

IntakeData IntakeData::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("IntakeData"));
    IntakeData data;
    for (const auto& [key, field] : kFields)
        data.*field = r.optString(key);
    return data;
}

Json IntakeData::toJson() const
{
    Json json = Json::object();
    for (const auto& [key, field] : kFields)
        json[key] = orNull(this->*field);
    return json;
}
