/*
 * Keeps one set of muted channel ids per user in the preferences. Nothing is cached here: each
 * query reads the stored list again, and a change reads, edits and writes it whole.
 */
#include "app/features/social/dm_muted_channels.h"

#include "app/utils/preferences.h"

#include <QStringList>

#include <algorithm>

QString DmMutedChannels::key(const QString& userId)
{
    return QStringLiteral("dm_muted_channels_") + userId;
}

QSet<QString> DmMutedChannels::load(const std::optional<QString>& userId)
{
    if (!userId || userId->isEmpty())
        return {};
    const QStringList ids = Preferences::instance().getStringList(key(*userId)).value_or(QStringList());
    return QSet<QString>(ids.begin(), ids.end());
}

bool DmMutedChannels::isMuted(const std::optional<QString>& userId, const QString& channelId)
{
    return load(userId).contains(channelId);
}

void DmMutedChannels::setMuted(const std::optional<QString>& userId, const QString& channelId, bool muted)
{
    if (!userId || userId->isEmpty())
        return;
    QSet<QString> ids = load(userId);
    // Already in the wanted state, so the store is not written.
    if (muted == ids.contains(channelId))
        return;
    if (muted)
        ids.insert(channelId);
    else
        ids.remove(channelId);
    QStringList list(ids.begin(), ids.end());
    // A QSet has no fixed order; sorting makes equal sets store equal lists.
    std::sort(list.begin(), list.end());
    Preferences::instance().setStringList(key(*userId), list);
}
