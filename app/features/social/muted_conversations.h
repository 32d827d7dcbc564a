#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// The conversations each account has muted, for this run of the app: the inbox marks them and a
// conversation's menu mutes them. Nothing is stored or sent.
class MutedConversations : public QObject {
    Q_OBJECT
public:
    static MutedConversations& instance();

    // For the signed-in account.
    bool isMuted(const QString& channelId) const;
    void setMuted(const QString& channelId, bool muted);

signals:
    void changed();

private:
    MutedConversations() = default;

    QHash<QString, QSet<QString>> m_byAccount;
};
