#include "app/models/chat_display_messages_response.h"

#include "app/utils/json_or_null.h"

Json ChatDisplayMessagesResponse::toJson() const
{
    Json json = Json::object();
    json["message_text"] = orNull(messageText);
    json["responseText"] = orNull(responseText);
    json["timestamp"] = orNull(timestamp);
    json["hasAnimated"] = orNull(hasAnimated);
    json["assistant_message_id"] = orNull(assistantMessageId);
    json["status"] = orNull(status);
    json["thinking_text"] = orNull(thinkingText);
    json["full_text"] = orNull(fullText);
    json["message_id"] = orNull(messageId);
    json["session_id"] = orNull(sessionId);
    json["is_saved"] = saved;
    return json;
}
