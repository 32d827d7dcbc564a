#pragma once

#include "app/models/intake_data.h"
#include "app/models/progress_data.h"

// The stored intake: the answers, the progress and a message.
struct GetInTakeResponseModel {
    std::optional<IntakeData> intakeData;
    std::optional<ProgressData> progress;
    std::optional<QString> message;

    // Raises JsonFormatError when "intake_data" or "progress" is present but not an object, or on
    // a wrong kind inside them.
    static GetInTakeResponseModel fromJson(const Json& json);
    // Each key only when it has a value.
    Json toJson() const;

    bool operator==(const GetInTakeResponseModel&) const = default;
};
