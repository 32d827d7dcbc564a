#include "app/models/clip_feed_response.h"

ClipFeedResponse ClipFeedResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ClipFeedResponse"));
    r.optString("algorithm");
    return ClipFeedResponse { clipsOf(r), r.optString("next_token") };
}

QList<ClipItem> ClipFeedResponse::clipsOf(const JsonReader& reader)
{
    QList<ClipItem> clips;
    if (const Json* items = reader.optArray("clips")) {
        for (const Json& item : *items)
            clips.append(ClipItem::fromJson(item));
    }
    return clips;
}
