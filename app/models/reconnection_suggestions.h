#pragma once

#include "app/utils/wire_json.h"

#include <QStringList>

// What to talk about if the two meet again.
struct ReconnectionSuggestions {
    QStringList unexploredTopics;
    QStringList questionsToAsk;

    // Raises JsonFormatError when json is not an object or a value has the wrong kind.
    static ReconnectionSuggestions fromJson(const Json& json);

    bool operator==(const ReconnectionSuggestions&) const = default;
};
