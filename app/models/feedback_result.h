#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// The backend's answer to the user's feedback on one memory.
struct FeedbackResult {
    bool success = false;
    QString feedback;
    qint64 updateCount = 0;
    bool flapping = false;

    // Absent or null keys take the defaults; feedback defaults to sentFeedback. Raises
    // JsonFormatError for a value of the wrong kind.
    static FeedbackResult fromJson(const Json& json, const QString& sentFeedback);

    bool operator==(const FeedbackResult&) const = default;
};
