#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

class DMInboxController;

// One row of the inbox as it is painted: a channel or a contact, its texts already made.
struct DmInboxRow {
    QString title;
    QString preview;
    QString time;
    // The image address of the avatar; empty shows the person (or group) mark.
    QString avatarUrl;
    bool unread = false;
    bool muted = false;
    bool isGroup = false;
    bool isFavorite = false;
    // The unread count's text ("99+" above 99); empty shows no badge.
    QString badge;
    // A contact's plain unread dot instead of a badge.
    bool dot = false;
    bool highlighted = false;

    bool operator==(const DmInboxRow&) const = default;
};

// The rows the inbox list shows, rebuilt from the controller on each change.
class DmInboxListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DmInboxListModel(QObject* parent = nullptr);

    // "99+" above 99, the count otherwise; empty when there is nothing to show (none unread, or muted).
    static QString badgeText(qint64 unreadCount, bool muted);
    static QList<DmInboxRow> rowsOf(const DMInboxController& controller);

    void setRows(QList<DmInboxRow> rows);
    const QList<DmInboxRow>& rows() const { return m_rows; }
    const DmInboxRow* row(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<DmInboxRow> m_rows;
};
