#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// One coaching tip from the backend: its kind ("icebreaker", "suggestion", "emotional" or any
// other) and its text.
struct CoachTip {
    QString type = QStringLiteral("tip");
    QString text;

    // "type" defaults to "tip" and "text" to the empty text when absent or not text.
    static CoachTip fromJson(const Json& json);
    Json toJson() const;
    // CoachTip(type: text)
    QString toString() const;

    bool operator==(const CoachTip&) const = default;
};
