#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// A verse of the day: the backend's personalised pick with why it was chosen, or a built-in one.
struct BibleVerse {
    QString reference;
    QString text;
    std::optional<QString> reason;
    bool isPersonalized = true;
    std::optional<QString> verseId;
    std::optional<QString> algorithmVersion;
    std::optional<double> contextConfidence;

    // "reference" and "text" are required; "isPersonalized" is true when absent or null. Raises
    // JsonFormatError for a missing required key or a value of the wrong kind.
    static BibleVerse fromJson(const Json& json);
    // reference, text and isPersonalized always; the others only when present.
    Json toJson() const;

    bool operator==(const BibleVerse&) const = default;
};
