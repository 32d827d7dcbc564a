#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// The last message of a channel, as the channel list carries it.
struct DMMessagePreview {
    QString content;
    QString senderId;

    // Absent or null values are empty. Raises JsonFormatError for a value of the wrong kind.
    static DMMessagePreview fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const DMMessagePreview&) const = default;
};
