#include "app/models/message_reaction.h"

MessageReaction MessageReaction::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("MessageReaction"));
    return MessageReaction { r.string("emoji"), r.optStringList("user_ids").value_or(QStringList()) };
}

Json MessageReaction::toJson() const
{
    return Json { { "emoji", emoji }, { "user_ids", userIds } };
}
