#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// Something the user did well in the conversation.
struct PositiveMoment {
    QString description;
    QString specificExample;

    // Raises JsonFormatError when json is not an object or a value has the wrong kind.
    static PositiveMoment fromJson(const Json& json);

    bool operator==(const PositiveMoment&) const = default;
};
