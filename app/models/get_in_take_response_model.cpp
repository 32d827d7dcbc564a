#include "app/models/get_in_take_response_model.h"

GetInTakeResponseModel GetInTakeResponseModel::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("GetInTakeResponseModel"));
    GetInTakeResponseModel model;
    if (const Json* data = r.optObject("intake_data"))
        model.intakeData = IntakeData::fromJson(*data);
    if (const Json* progress = r.optObject("progress"))
        model.progress = ProgressData::fromJson(*progress);
    model.message = r.optString("message");
    return model;
}

Json GetInTakeResponseModel::toJson() const
{
    Json json = Json::object();
    if (intakeData)
        json["intake_data"] = intakeData->toJson();
    if (progress)
        json["progress"] = progress->toJson();
    if (message)
        json["message"] = *message;
    return json;
}
