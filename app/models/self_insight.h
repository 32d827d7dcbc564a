#pragma once

#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

// What the conversation showed about the user.
struct SelfInsight {
    QString insight;
    QStringList topicsThatLitYouUp;

    // Raises JsonFormatError when json is not an object or a value has the wrong kind.
    static SelfInsight fromJson(const Json& json);

    bool operator==(const SelfInsight&) const = default;
};
