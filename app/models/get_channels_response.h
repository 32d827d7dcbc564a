#pragma once

#include "app/models/dm_channel.h"
#include "app/utils/wire_json.h"

#include <QList>

// The user's channels. The list has no paging: a "next_token" is checked but not kept.
struct GetChannelsResponse {
    QList<DMChannel> channels;

    // Raises JsonFormatError for a channel that cannot be read or a "next_token" that is not text.
    static GetChannelsResponse fromJson(const Json& json);
};
