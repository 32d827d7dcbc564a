/*
 * Turns backend JSON into party members: listFromJson accepts only an array and passes each
 * element to fromJson, which fills gaps with fallbacks instead of rejecting the entry.
 */
#include "app/features/connect/party_member.h"

PartyMember PartyMember::fromJson(const Json& json)
{
    PartyMember member { .userId = WireJson::textOr(json, { "user_id" }, {}),
        .displayName = WireJson::textOr(json, { "display_name" }, QStringLiteral("Unknown")),
        .avatarUrl = std::nullopt };
    const Json avatar = WireJson::valueOr(json, "avatar_url", nullptr);
    // Null, non-string and empty values all leave avatarUrl unset, so "no photo" has one form.
    if (avatar.is_string() && !avatar.get<QString>().isEmpty())
        member.avatarUrl = avatar.get<QString>();
    return member;
}

std::optional<QList<PartyMember>> PartyMember::listFromJson(const Json& object, const char* key)
{
    const Json list = WireJson::valueOr(object, key, nullptr);
    // An empty array still gives a list, unlike nullopt.
    if (!list.is_array())
        return std::nullopt;
    QList<PartyMember> members;
    for (const Json& element : list)
        members << fromJson(element);
    return members;
}
