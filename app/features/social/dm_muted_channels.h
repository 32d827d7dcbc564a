#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The channels a user muted, kept per account in the preferences store ("dm_muted_channels_"
// followed by the user id), so a mute made in the inbox, in compose or in a conversation's menu
// holds everywhere and across restarts. Without a user id nothing is kept.
class DmMutedChannels {
public:
    static QString key(const QString& userId);

    static QSet<QString> load(const std::optional<QString>& userId);
    static bool isMuted(const std::optional<QString>& userId, const QString& channelId);
    // Stores the channel muted or not; nothing without a user id.
    static void setMuted(const std::optional<QString>& userId, const QString& channelId, bool muted);
};
