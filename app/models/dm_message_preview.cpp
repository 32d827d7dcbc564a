#include "app/models/dm_message_preview.h"

DMMessagePreview DMMessagePreview::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("DMMessagePreview"));
    return DMMessagePreview { r.optString("content").value_or(QString()),
        r.optString("sender_id").value_or(QString()) };
}

Json DMMessagePreview::toJson() const
{
    return Json { { "content", content }, { "sender_id", senderId } };
}
