#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// One thing the user could try in the next conversation.
struct ActionableSuggestion {
    QString suggestion;
    QString whyThisMightHelp;

    // Raises JsonFormatError when json is not an object or a value has the wrong kind.
    static ActionableSuggestion fromJson(const Json& json);

    bool operator==(const ActionableSuggestion&) const = default;
};
