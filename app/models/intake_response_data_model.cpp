#include "app/models/intake_response_data_model.h"

#include "app/utils/json_or_null.h"

IntakeResponseDataModel IntakeResponseDataModel::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("IntakeResponseDataModel"));
    IntakeResponseDataModel model;
    model.message = r.optString("message");
    model.status = r.optString("status");
    if (const Json* document = r.optObject("getInTakeResponseModel"))
        model.getInTakeResponseModel = GetInTakeResponseModel::fromJson(*document);
    else if (r.hasValue("intake_data") || r.hasValue("progress"))
        model.getInTakeResponseModel = GetInTakeResponseModel::fromJson(json);
    return model;
}

Json IntakeResponseDataModel::toJson() const
{
    Json json = Json::object();
    json["message"] = orNull(message);
    json["status"] = orNull(status);
    if (getInTakeResponseModel)
        json["getInTakeResponseModel"] = getInTakeResponseModel->toJson();
    return json;
}
