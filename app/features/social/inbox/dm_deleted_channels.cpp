/*
 * Keeps a per-user table of deleted channels as a list of strings in the preferences and filters
 * freshly loaded channels against it. Marking and filtering both read the whole table through
 * load() and write it back through save() when it changes; nothing is cached between calls.
 */
#include "app/features/social/inbox/dm_deleted_channels.h"

#include "app/utils/preferences.h"

#include <QStringList>

#include <algorithm>

namespace {

// One entry: the channel id, a tab, the deletion's time.
constexpr QChar kDeletedSeparator = QLatin1Char('\t');

} // namespace

QString DmDeletedChannels::key(const QString& userId)
{
    return QStringLiteral("dm_deleted_channels_") + userId;
}

QHash<QString, qint64> DmDeletedChannels::load(const std::optional<QString>& userId)
{
    QHash<QString, qint64> deleted;
    if (!userId || userId->isEmpty())
        return deleted;
    const QStringList entries = Preferences::instance().getStringList(key(*userId)).value_or(QStringList());
    for (const QString& entry : entries) {
        // Splitting at the last tab keeps an id that itself contains tabs intact. An entry without
        // a tab, with an empty id or with a time that is no number is skipped.
        const qsizetype tab = entry.lastIndexOf(kDeletedSeparator);
        bool ok = false;
        const qint64 at = tab > 0 ? entry.mid(tab + 1).toLongLong(&ok) : 0;
        if (ok)
            deleted.insert(entry.left(tab), at);
    }
    return deleted;
}

void DmDeletedChannels::save(const QString& userId, const QHash<QString, qint64>& deleted)
{
    QStringList entries;
    for (auto it = deleted.cbegin(); it != deleted.cend(); ++it)
        entries << it.key() + kDeletedSeparator + QString::number(it.value());
    // QHash has no fixed order, so sorting makes the same table store the same list each time.
    std::sort(entries.begin(), entries.end());
    Preferences::instance().setStringList(key(userId), entries);
}

void DmDeletedChannels::markDeleted(const std::optional<QString>& userId, const QString& channelId, qint64 atUs)
{
    if (!userId || userId->isEmpty() || channelId.isEmpty())
        return;
    QHash<QString, qint64> deleted = load(userId);
    deleted.insert(channelId, atUs);
    save(*userId, deleted);
}

QList<DMChannel> DmDeletedChannels::keepListed(const std::optional<QString>& userId, QList<DMChannel> channels)
{
    QHash<QString, qint64> deleted = load(userId);
    if (deleted.isEmpty())
        return channels;
    bool forgot = false;
    QList<DMChannel> kept;
    for (DMChannel& channel : channels) {
        const auto found = deleted.constFind(channel.channelId);
        if (found == deleted.cend()) {
            kept << std::move(channel);
            continue;
        }
        // A channel without a message time has said nothing since.
        if (channel.lastMessageAt && channel.lastMessageAt->microsecondsSinceEpoch() > found.value()) {
            deleted.erase(found);
            forgot = true;
            kept << std::move(channel);
        }
    }
    // One write covers all deletions dropped in the loop. userId has a value here, since without
    // one the table was empty and the method returned early.
    if (forgot)
        save(*userId, deleted);
    return kept;
}
