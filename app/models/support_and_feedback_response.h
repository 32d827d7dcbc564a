#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The outcome of sending support feedback: status "true" or "false" once the client has judged
// the call, and the message to show.
struct SupportAndFeedbackResponse {
    std::optional<QString> status;
    QString message;

    // "message" must be text; "status" is text, absent or null (read as empty text). Raises
    // JsonFormatError otherwise.
    static SupportAndFeedbackResponse fromJson(const Json& json);

    bool operator==(const SupportAndFeedbackResponse&) const = default;
};
