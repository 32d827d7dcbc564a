#pragma once

#include "app/models/get_in_take_response_model.h"

// The reply of the intake read: a message, a status and the stored intake, which the backend
// sends either inside "getInTakeResponseModel" or spread over the reply's top level.
struct IntakeResponseDataModel {
    std::optional<QString> message;
    std::optional<QString> status;
    std::optional<GetInTakeResponseModel> getInTakeResponseModel;

    // The document comes from a non-null "getInTakeResponseModel"; else from the top level when
    // it holds a non-null "intake_data" or "progress"; else there is none. Raises JsonFormatError
    // on a value of the wrong kind.
    static IntakeResponseDataModel fromJson(const Json& json);
    // "message" and "status" always; "getInTakeResponseModel" only when there is a document.
    Json toJson() const;

    bool operator==(const IntakeResponseDataModel&) const = default;
};
