#pragma once

#include "app/models/dm_channel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The conversations a user deleted from the inbox, kept per account in the preferences store
// ("dm_deleted_channels_" followed by the user id) with the moment of the deletion. The backend
// still lists them, so a load leaves them out until a message newer than the deletion arrives;
// then the deletion is forgotten. Without a user id nothing is kept.
class DmDeletedChannels {
public:
    static QString key(const QString& userId);

    // Channel id to the deletion's time in microseconds since the epoch.
    static QHash<QString, qint64> load(const std::optional<QString>& userId);
    static void markDeleted(const std::optional<QString>& userId, const QString& channelId, qint64 atUs);
    // The channels minus those deleted and quiet since; a deleted one with a newer message stays
    // and its deletion is forgotten.
    static QList<DMChannel> keepListed(const std::optional<QString>& userId, QList<DMChannel> channels);

private:
    static void save(const QString& userId, const QHash<QString, qint64>& deleted);
};
