#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// One contact as the contact screens share it: the caller's map itself, so a favourite set on a
// screen reaches the caller's entry. Keys: "id", "user_id", "name", "bio", "avatar", "isOnline",
// "isFavorite", "channel_arn".
using ContactEntry = std::shared_ptr<QVariantMap>;

inline ContactEntry makeContactEntry(QVariantMap values)
{
    return std::make_shared<QVariantMap>(std::move(values));
}

// The text of key, or empty text when it is absent.
inline QString contactText(const ContactEntry& contact, const char* key)
{
    return contact->value(QString::fromLatin1(key)).toString();
}

// The conversation a call to the contact belongs to: "channel_arn", else "id", else none.
inline std::optional<QString> contactCallChannel(const ContactEntry& contact)
{
    QString channel = contactText(contact, "channel_arn");
    if (channel.isEmpty())
        channel = contactText(contact, "id");
    return channel.isEmpty() ? std::nullopt : std::optional<QString>(channel);
}
