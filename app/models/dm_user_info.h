#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// The user as the messaging service knows them, from the registration.
struct DMUserInfo {
    QString userId;
    QString appInstanceUserArn;
    bool isNewUser = false;

    // Raises JsonFormatError for an absent id or ARN, or a value of the wrong kind.
    static DMUserInfo fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const DMUserInfo&) const = default;
};
