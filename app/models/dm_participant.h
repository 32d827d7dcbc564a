#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One member of a direct-message channel.
struct DMParticipant {
    QString userId;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    bool isOnline = false;

    // Raises JsonFormatError for an absent user id or a value of the wrong kind.
    static DMParticipant fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const DMParticipant&) const = default;
};
