#include "app/models/get_messages_response.h"

GetMessagesResponse GetMessagesResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("GetMessagesResponse"));
    GetMessagesResponse response;
    response.nextToken = r.optString("next_token");
    if (const Json* messages = r.optArray("messages")) {
        for (const Json& message : *messages)
            response.messages.append(DMMessage::fromJson(message));
    }
    return response;
}
