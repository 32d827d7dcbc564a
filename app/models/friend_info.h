#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One of the user's friends.
struct FriendInfo {
    QString userId;
    QString firstName;
    QString lastName;
    std::optional<QString> avatarUrl;

    // Raises JsonFormatError for an absent user id or a value of the wrong kind.
    static FriendInfo fromJson(const Json& json);

    // "First Last"; with no last name the first name alone; " Last" with only a last name;
    // "Unknown" with neither.
    QString displayName() const;

    bool operator==(const FriendInfo&) const = default;
};
