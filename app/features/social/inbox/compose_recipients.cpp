/*
 * Gathers the people for a new message from three sources of the inbox controller into one list,
 * and derives a name for a group of them. Each source is turned into ComposeRecipient entries that
 * pass through one RecipientList, which drops repeats. The channels must come first, because only
 * they set channelArn: someone who is also a contact or a friend then keeps the link to the
 * existing conversation.
 */
#include "app/features/social/inbox/compose_recipients.h"

#include "app/features/social/inbox/dm_inbox_controller.h"

#include <QSet>
#include <QStringList>

namespace {

constexpr int kGroupNameShown = 3;

class RecipientList {
public:
    void add(ComposeRecipient recipient)
    {
        if (recipient.id.isEmpty() || m_ids.contains(recipient.id))
            return;
        m_ids.insert(recipient.id);
        m_list << std::move(recipient);
    }
    // Moves the list out while the ids stay behind, so the collector is finished after this call.
    QList<ComposeRecipient> take() { return std::move(m_list); }

private:
    QSet<QString> m_ids;
    QList<ComposeRecipient> m_list;
};

QString firstNonEmpty(const QVariantMap& map, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString value = map.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

QList<ComposeRecipient> composeRecipients(const DMInboxController& inbox)
{
    RecipientList list;
    for (const DMChannel& channel : inbox.channels()) {
        if (channel.isGroupChat || channel.participants.isEmpty())
            continue;
        const std::optional<DMParticipant> other = inbox.otherParticipant(channel);
        if (!other)
            continue;
        ComposeRecipient r;
        r.id = other->userId;
        r.name = other->displayName.value_or(QString());
        if (r.name.isEmpty())
            r.name = QStringLiteral("User");
        r.avatar = other->avatarUrl.value_or(QString());
        r.isOnline = other->isOnline;
        r.channelArn = channel.channelArn;
        list.add(std::move(r));
    }
    for (const QVariant& value : inbox.contacts()) {
        const QVariantMap contact = value.toMap();
        ComposeRecipient r;
        // Contacts are loose maps, so the id is the first of these keys with text. One with
        // neither id nor user_id is told apart by its avatar; with none of the three, add() drops
        // it.
        r.id = firstNonEmpty(contact, { "id", "user_id", "avatar" });
        r.name = contact.value(QStringLiteral("name")).toString();
        r.avatar = contact.value(QStringLiteral("avatar")).toString();
        r.isOnline = contact.value(QStringLiteral("isOnline"), false).toBool();
        list.add(std::move(r));
    }
    for (const FriendInfo& friendInfo : inbox.friends()) {
        ComposeRecipient r;
        r.id = friendInfo.userId;
        r.name = friendInfo.displayName();
        r.avatar = friendInfo.avatarUrl.value_or(QString());
        list.add(std::move(r));
    }
    return list.take();
}

QString defaultGroupName(const QList<ComposeRecipient>& recipients)
{
    QStringList names;
    for (qsizetype i = 0; i < recipients.size() && i < kGroupNameShown; ++i)
        names << recipients[i].name;
    // Five people named A, B, C, D and E give "A, B, C +2 more"; exactly three give no suffix, and
    // an empty list gives an empty string.
    QString name = names.join(QStringLiteral(", "));
    if (recipients.size() > kGroupNameShown)
        name += QStringLiteral(" +") + QString::number(recipients.size() - kGroupNameShown) + QStringLiteral(" more");
    return name;
}
