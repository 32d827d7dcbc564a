#include "app/models/create_channel_request.h"

Json CreateChannelRequest::toJson() const
{
    Json json = Json::object();
    json["participant_ids"] = participantIds;
    if (name)
        json["name"] = *name;
    json["is_group_chat"] = isGroupChat;
    return json;
}
