#include "app/models/dm_channel.h"

#include "app/utils/json_date_time.h"
#include "app/utils/json_or_null.h"

#include <QStringList>


namespace {

std::optional<IsoDateTime> lastMessageTime(const JsonReader& r)
{
    if (std::optional<IsoDateTime> time = JsonDateTime::readLenient(r, "last_message_at"))
        return time;
    if (!r.hasValue("last_message_at") || !r.json().at("last_message_at").is_number_integer())
        return std::nullopt;
    const std::optional<qint64> seconds = WireJson::wholeNumber(r.json().at("last_message_at"));
    // Past the year 9999 the count is no time at all.
    constexpr qint64 kMaxSeconds = 253'402'300'799;
    if (!seconds || *seconds > kMaxSeconds || *seconds < -kMaxSeconds)
        return std::nullopt;
    return IsoDateTime::fromMicrosecondsSinceEpoch(*seconds * 1'000'000, IsoDateTime::Zone::Local);
}

} // namespace

DMChannel DMChannel::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("DMChannel"));
    DMChannel channel;
    channel.channelArn = r.string("channel_arn");
    channel.channelId = r.string("channel_id");
    channel.name = r.optString("name");
    channel.isGroupChat = r.optBoolean("is_group_chat").value_or(false);
    if (const Json* participants = r.optArray("participants")) {
        for (const Json& participant : *participants)
            channel.participants.append(DMParticipant::fromJson(participant));
    }
    if (const Json* last = r.optObject("last_message"))
        channel.lastMessage = DMMessagePreview::fromJson(*last);
    channel.lastMessageAt = lastMessageTime(r);
    channel.unreadCount = r.optInteger("unread_count").value_or(0);
    channel.createdAt = JsonDateTime::readLenient(r, "created_at");
    return channel;
}

Json DMChannel::toJson() const
{
    Json json = Json::object();
    json["channel_arn"] = channelArn;
    json["channel_id"] = channelId;
    json["name"] = orNull(name);
    json["is_group_chat"] = isGroupChat;
    Json members = Json::array();
    for (const DMParticipant& participant : participants)
        members.push_back(participant.toJson());
    json["participants"] = std::move(members);
    json["last_message"] = lastMessage ? lastMessage->toJson() : Json(nullptr);
    json["last_message_at"] = JsonDateTime::toJson(lastMessageAt);
    json["unread_count"] = unreadCount;
    json["created_at"] = JsonDateTime::toJson(createdAt);
    return json;
}

QString DMChannel::displayName() const
{
    if (name && !name->isEmpty())
        return *name;
    if (isGroupChat)
        return QStringLiteral("Group Chat");
    if (participants.isEmpty())
        return QStringLiteral("Direct Message");
    QStringList names;
    for (const DMParticipant& participant : participants)
        names << participant.displayName.value_or(QStringLiteral("User"));
    return names.join(QStringLiteral(", "));
}
