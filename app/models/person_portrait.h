#pragma once

#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

// Who the user met, as the call's insights describe the partner.
struct PersonPortrait {
    QString description;
    QStringList whatMattersToThem;

    // Raises JsonFormatError when json is not an object or a value has the wrong kind.
    static PersonPortrait fromJson(const Json& json);

    bool operator==(const PersonPortrait&) const = default;
};
