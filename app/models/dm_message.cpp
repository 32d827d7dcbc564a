#include "app/models/dm_message.h"

#include "app/utils/json_date_time.h"

DMMessage DMMessage::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("DMMessage"));
    DMMessage message;
    message.messageId = r.string("message_id");
    message.channelId = r.string("channel_id");
    message.senderId = r.string("sender_id");
    message.content = r.string("content");
    message.createdAt = JsonDateTime::readLenient(r, "created_at").value_or(IsoDateTime::now());
    message.editedAt = JsonDateTime::readLenient(r, "edited_at");
    message.status = DMMessageStatusText::parse(r.optString("status"));
    if (const Json* metadata = r.optObject("metadata"))
        message.metadata = *metadata;
    if (const Json* reactions = r.optArray("reactions")) {
        QList<MessageReaction> read;
        for (const Json& reaction : *reactions)
            read.append(MessageReaction::fromJson(reaction));
        message.reactions = std::move(read);
    }
    return message;
}

Json DMMessage::toJson() const
{
    Json json = Json::object();
    json["message_id"] = messageId;
    json["channel_id"] = channelId;
    json["sender_id"] = senderId;
    json["content"] = content;
    json["created_at"] = JsonDateTime::toJson(createdAt);
    if (editedAt)
        json["edited_at"] = JsonDateTime::toJson(*editedAt);
    json["status"] = DMMessageStatusText::name(status);
    json["metadata"] = metadata.value_or(Json(nullptr));
    if (reactions) {
        Json list = Json::array();
        for (const MessageReaction& reaction : *reactions)
            list.push_back(reaction.toJson());
        json["reactions"] = std::move(list);
    }
    return json;
}

DMMessage DMMessage::copyWith(std::optional<QString> content, std::optional<IsoDateTime> editedAt,
    std::optional<QList<MessageReaction>> reactions) const
{
    DMMessage copy = *this;
    if (content)
        copy.content = std::move(*content);
    if (editedAt)
        copy.editedAt = editedAt;
    if (reactions)
        copy.reactions = std::move(reactions);
    return copy;
}

std::optional<MessageReaction> DMMessage::getReaction(const QString& emoji) const
{
    if (!reactions)
        return std::nullopt;
    for (const MessageReaction& reaction : *reactions) {
        if (reaction.emoji == emoji)
            return reaction;
    }
    return MessageReaction { emoji, {} };
}

bool DMMessage::hasPrefix(const char* prefix) const
{
    return content.startsWith(QLatin1String(prefix));
}

std::optional<Json> DMMessage::dataAfter(const char* prefix) const
{
    if (!hasPrefix(prefix))
        return std::nullopt;
    try {
        Json data = WireJson::parse(content.mid(QLatin1String(prefix).size()));
        if (data.is_object())
            return data;
    } catch (const JsonFormatError&) {
    }
    return std::nullopt;
}

bool DMMessage::isCallEvent() const
{
    return hasPrefix(kCallPrefix);
}

std::optional<Json> DMMessage::callEventData() const
{
    return dataAfter(kCallPrefix);
}

bool DMMessage::isImageMessage() const
{
    return hasPrefix(kImagePrefix);
}

std::optional<Json> DMMessage::imageEventData() const
{
    return dataAfter(kImagePrefix);
}

bool DMMessage::isAudioMessage() const
{
    return hasPrefix(kAudioPrefix);
}

std::optional<Json> DMMessage::audioEventData() const
{
    return dataAfter(kAudioPrefix);
}

bool DMMessage::isPartyInvite() const
{
    return hasPrefix(kPartyInvitePrefix);
}

std::optional<Json> DMMessage::partyInviteData() const
{
    return dataAfter(kPartyInvitePrefix);
}

bool DMMessage::isPartyDisbanded() const
{
    return hasPrefix(kPartyDisbandedPrefix);
}

bool DMMessage::isClipRequest() const
{
    return hasPrefix(kClipRequestPrefix);
}

std::optional<Json> DMMessage::clipRequestData() const
{
    return dataAfter(kClipRequestPrefix);
}

bool DMMessage::isClipApproved() const
{
    return hasPrefix(kClipApprovedPrefix);
}

bool DMMessage::isClipDeclined() const
{
    return hasPrefix(kClipDeclinedPrefix);
}
