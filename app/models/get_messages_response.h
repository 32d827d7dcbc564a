#pragma once

#include "app/models/dm_message.h"
#include "app/utils/wire_json.h"

#include <QList>
#include <QString>

#include <optional>

// One page of a channel's messages.
struct GetMessagesResponse {
    QList<DMMessage> messages;
    // Names the page of older messages; none when there are no more.
    std::optional<QString> nextToken;

    // Raises JsonFormatError for a message that cannot be read or a "next_token" that is not text.
    static GetMessagesResponse fromJson(const Json& json);
};
