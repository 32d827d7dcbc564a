#include "app/models/get_channels_response.h"

GetChannelsResponse GetChannelsResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("GetChannelsResponse"));
    r.optString("next_token");
    GetChannelsResponse response;
    if (const Json* channels = r.optArray("channels")) {
        for (const Json& channel : *channels)
            response.channels.append(DMChannel::fromJson(channel));
    }
    return response;
}
