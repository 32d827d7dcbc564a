#pragma once

#include "app/models/clip_item.h"
#include "app/utils/wire_json.h"

#include <QList>
#include <QString>

#include <optional>

// One page of the public clips feed.
struct ClipFeedResponse {
    QList<ClipItem> clips;
    // Asks for the next page; none on the last one.
    std::optional<QString> nextToken;

    // Raises JsonFormatError for a clip that is not an object or a value of the wrong kind.
    static ClipFeedResponse fromJson(const Json& json);
    // The clips of an answer's "clips" (none when absent or null).
    static QList<ClipItem> clipsOf(const JsonReader& reader);
};
