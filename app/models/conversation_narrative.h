#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// How the conversation went, in the insights' own words.
struct ConversationNarrative {
    QString story;
    // "surface" when the insights name no level.
    QString connectionLevel = QStringLiteral("surface");
    QString honestAssessment;

    // Raises JsonFormatError when json is not an object or a value has the wrong kind.
    static ConversationNarrative fromJson(const Json& json);

    bool operator==(const ConversationNarrative&) const = default;
};
