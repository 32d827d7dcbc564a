#include "app/models/in_take_model_request.h"

#include "app/utils/json_or_null.h"

Json InTakeModelRequest::toJson() const
{
    Json json = Json::object();
    json["user_id"] = orNull(userId);
    json["gender"] = orNull(gender);
    json["dob"] = orNull(dob);
    json["spiritualAffiliation"] = orNull(spiritualAffiliation);
    json["nationality"] = orNull(nationality);
    json["ethnicity"] = orNull(ethnicity);
    json["religion"] = orNull(religion);
    json["current_therapy_motive"] = orNull(currentTherapyMotive);
    json["past_therapy_experience"] = orNull(pastTherapyExperience);
    json["symptoms"] = orNull(symptoms);
    json["family_mental_history"] = orNull(familyMentalHistory);
    json["substance_use"] = orNull(substanceUse);
    json["trauma_history"] = orNull(traumaHistory);
    json["support_system"] = orNull(supportSystem);
    json["self_harm"] = orNull(selfHarm);
    json["medications"] = orNull(medications);
    json["current_past_diagnoses"] = orNull(currentPastDiagnoses);
    json["coping_strategies"] = orNull(copingStrategies);
    json["sleep_appetite_energy"] = orNull(sleepAppetiteEnergy);
    json["first_name"] = orNull(firstName);
    json["last_name"] = orNull(lastName);
    json["physical_activity"] = orNull(physicalActivity);
    return json;
}
