#pragma once

#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

// One emoji on a direct message, with the users who chose it.
struct MessageReaction {
    QString emoji;
    QStringList userIds;

    // Raises JsonFormatError for an absent emoji or a value of the wrong kind.
    static MessageReaction fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const MessageReaction&) const = default;
};
