#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The backend's answer to saved intake answers.
struct InTakeResponseModel {
    QString message;
    QString userId;
    std::optional<QString> status;

    // "message" and "user_id" are required text. Raises JsonFormatError otherwise.
    static InTakeResponseModel fromJson(const Json& json);
    // The three keys, a missing status as null.
    Json toJson() const;

    bool operator==(const InTakeResponseModel&) const = default;
};
