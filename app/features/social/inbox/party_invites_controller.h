#pragma once

#include "app/models/dm_channel.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// One party invitation as the invites screen holds it: a channel whose last message is an invite.
struct PartyInviteItem {
    DMChannel channel;
    QString partyId;
    QString intent = QStringLiteral("make_friends");
    QString inviterName = QStringLiteral("Someone");
    qint64 memberCount = 1;
    qint64 maxSize = 4;
    bool isMine = false;
    std::optional<IsoDateTime> timestamp;
    QString status = QStringLiteral("unknown");

    // The invite of the channel's last message, read strictly: none when the last message is no
    // invite, or its payload is no JSON object or holds a known key of another type (a number as
    // "party_id", a fraction as "member_count").
    static std::optional<PartyInviteItem> read(const DMChannel& channel, const std::optional<QString>& myUserId);

    // "📖", "🙏", or "🤝" for any other intent; and "Bible Study", "Prayer & Support", "Fellowship".
    QString emoji() const;
    QString intentLabel() const;
    // "Active", "Ended" or "Checking...".
    QString statusBadge() const;
    bool isActive() const { return status == QLatin1String("lobby"); }
    bool hasEnded() const { return status == QLatin1String("expired") || status == QLatin1String("disbanded"); }
};

// The invites screen's logic: the channels whose last message is a party invite, newest first,
// with each party's status asked for at once and awaited together, and joining a party.
class PartyInvitesController : public QObject {
    Q_OBJECT
public:
    explicit PartyInvitesController(QObject* parent = nullptr);

    // Tracks the opening and loads the invites.
    void start();
    // Also the pull-to-refresh; a failed load keeps the list shown.
    QCoro::Task<> loadInvites();
    // Joins the party of the item; on success asks for its lobby.
    QCoro::Task<> join(PartyInviteItem item);

    bool isLoading() const { return m_isLoading; }
    const QList<PartyInviteItem>& items() const { return m_items; }
    bool isJoining(const QString& partyId) const { return m_joining.contains(partyId); }

    // Shows these items as loaded, asking the backend nothing (previews).
    void showLoaded(QList<PartyInviteItem> items);
    void setJoining(const QString& partyId, bool joining);

signals:
    void changed();
    void openLobby(const QString& intent, const QString& partyId);

private:
    bool m_isLoading = true;
    QList<PartyInviteItem> m_items;
    QSet<QString> m_joining;
};
