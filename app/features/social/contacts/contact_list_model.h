#pragma once

#include "app/features/social/contact_entry.h"

#include <QAbstractListModel>

// The contacts the list shows, in their order.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // PictureRole: the address of the contact's photo.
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
    QList<ContactEntry> m_contacts;
};
