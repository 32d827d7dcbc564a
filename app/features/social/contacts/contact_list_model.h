#pragma once

#include "app/features/social/contact_entry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QSet>

// The contacts the list shows, in their order, with the pictures loaded so far.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, BioRole, FavoriteRole, PictureRole };

    explicit ContactListModel(QObject* parent = nullptr);

    void setContacts(QList<ContactEntry> contacts);
    const QList<ContactEntry>& contacts() const { return m_contacts; }
    ContactEntry contactAt(int row) const;
    // Redraws the row of contact (after its favourite changed in place).
    void refresh(const ContactEntry& contact);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void loadPicture(const QString& address) const;

    QList<ContactEntry> m_contacts;
    mutable QHash<QString, QImage> m_pictures;
    mutable QSet<QString> m_asked;
};
