#pragma once

#include "app/utils/wire_json.h"

#include <QList>
#include <QString>

#include <optional>

// One member of a party as the backend lists it. The lobby reads no more than this; the list's
// order is the backend's (the party's creator first).
struct PartyMember {
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;

    // Lenient: an absent id is "", an absent name "Unknown"; anything but an object gives both.
    static PartyMember fromJson(const Json& json);
    // One member per element of list; none when list is not a list.
    static std::optional<QList<PartyMember>> listFromJson(const Json& object, const char* key);

    bool operator==(const PartyMember&) const = default;
};
