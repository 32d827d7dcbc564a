#include "app/models/get_chat_history_response_model.h"

#include "app/utils/json_or_null.h"
#include "app/utils/json_record_list.h"

GetChatHistoryResponseModel GetChatHistoryResponseModel::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("GetChatHistoryResponseModel"));
    GetChatHistoryResponseModel page;
    page.message = r.optString("message");
    page.status = r.optString("status");
    page.messages = readRecordList<ChatItems>(r, "messages");
    if (const Json* next = r.optObject("next_token"))
        page.nextToken = ChatNextToken::fromJson(*next);
    page.sessionSegments = readRecordList<ThreadSegment>(r, "session_segments");
    return page;
}

Json GetChatHistoryResponseModel::toJson() const
{
    Json json = Json::object();
    json["message"] = orNull(message);
    if (status)
        json["status"] = *status;
    if (messages)
        json["messages"] = writeRecordList(*messages);
    if (nextToken)
        json["next_token"] = nextToken->toJson();
    if (sessionSegments)
        json["session_segments"] = writeRecordList(*sessionSegments);
    return json;
}
