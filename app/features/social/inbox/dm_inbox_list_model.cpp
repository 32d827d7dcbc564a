/*
 * Turns what the controller shows now into flat, ready-made rows and hands them to the list.
 * rowsOf takes a snapshot of the visible channels or the sorted contacts, and setRows compares it
 * with the held rows to choose the smallest notice for the views. The loading and empty views give
 * no rows. data gives out just the title, so painting reads the whole struct through row.
 */
#include "app/features/social/inbox/dm_inbox_list_model.h"

#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_texts.h"

DmInboxListModel::DmInboxListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QString DmInboxListModel::badgeText(qint64 unreadCount, bool muted)
{
    // 99 still reads "99" and 100 becomes "99+".
    if (unreadCount <= 0 || muted)
        return QString();
    return unreadCount > 99 ? QStringLiteral("99+") : QString::number(unreadCount);
}

QList<DmInboxRow> DmInboxListModel::rowsOf(const DMInboxController& controller)
{
    // Taken once, so that all rows reckon their times from the same moment.
    const IsoDateTime now = IsoDateTime::now();
    QList<DmInboxRow> rows;
    if (controller.view() == DMInboxController::View::channels) {
        for (const DMChannel& channel : controller.visibleChannels()) {
            const std::optional<DMParticipant> other = controller.otherParticipant(channel);
            DmInboxRow row;
            row.title = channel.displayName();
            row.preview = formatMessagePreview(
                channel.lastMessage ? std::optional<QString>(channel.lastMessage->content) : std::nullopt);
            row.time = formatLastActive(channel.lastMessageAt, now);
            row.avatarUrl = other ? other->avatarUrl.value_or(QString()) : QString();
            row.unread = channel.unreadCount > 0;
            row.muted = controller.isMuted(channel.channelId);
            row.isGroup = channel.isGroupChat;
            row.badge = badgeText(channel.unreadCount, row.muted);
            // Before the append, rows.size() is this row's own index; a highlight of -1 matches no
            // row.
            row.highlighted = rows.size() == controller.highlightedIndex();
            rows << row;
        }
    } else if (controller.view() == DMInboxController::View::contacts) {
        for (const QVariantMap& contact : controller.sortedContacts()) {
            DmInboxRow row;
            row.title = contact.value(QStringLiteral("name")).toString();
            const QVariant last = contact.value(QStringLiteral("lastMessage"));
            row.preview = formatMessagePreview(last.isValid() ? std::optional<QString>(last.toString()) : std::nullopt);
            const QDateTime lastChat = contact.value(QStringLiteral("lastChat")).toDateTime();
            row.time = formatLastActive(
                lastChat.isValid() ? std::optional<IsoDateTime>(IsoDateTime::fromDateTime(lastChat)) : std::nullopt,
                now);
            row.avatarUrl = contact.value(QStringLiteral("avatar")).toString();
            // A contact without a last message counts as read; a missing isLastMessageFromMe
            // converts to false, so that message counts as unread.
            row.unread = last.isValid() && !contact.value(QStringLiteral("isLastMessageFromMe")).toBool();
            row.dot = row.unread;
            row.isFavorite = contact.value(QStringLiteral("isFavorite")).toBool();
            rows << row;
        }
    }
    return rows;
}

void DmInboxListModel::setRows(QList<DmInboxRow> rows)
{
    if (rows == m_rows)
        return;
    // With the count unchanged a data change over the whole range is enough, and the view keeps
    // its current index, which a reset would drop.
    if (rows.size() == m_rows.size()) {
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const DmInboxRow* DmInboxListModel::row(int index) const
{
    // The pointer looks into m_rows, so it must not be kept across a setRows.
    return index >= 0 && index < m_rows.size() ? &m_rows[index] : nullptr;
}

int DmInboxListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DmInboxListModel::data(const QModelIndex& index, int role) const
{
    const DmInboxRow* r = row(index.row());
    if (!r)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r->title;
    return {};
}
