/*
 * Holds the contacts in the order the caller gives them and serves them to the list view by role;
 * a new list replaces the old one whole, while a single changed entry just repaints its row.
 */
#include "app/features/social/contacts/contact_list_model.h"

ContactListModel::ContactListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ContactListModel::setContacts(QList<ContactEntry> contacts)
{
    beginResetModel();
    m_contacts = std::move(contacts);
    endResetModel();
}

// A row out of range gives an empty entry, which data() turns into an empty QVariant.
ContactEntry ContactListModel::contactAt(int row) const
{
    return row >= 0 && row < m_contacts.size() ? m_contacts.at(row) : ContactEntry {};
}

// An entry that the current search hides is not found here, and nothing is emitted.
void ContactListModel::refresh(const ContactEntry& contact)
{
    const int row = int(m_contacts.indexOf(contact));
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_contacts.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    const ContactEntry contact = contactAt(index.row());
    if (!contact)
        return {};
    switch (role) {
    // The delegate reads NameRole; DisplayRole gives Qt's own keyboard search the same text.
    case Qt::DisplayRole:
    case NameRole:
        return contactText(contact, "name");
    case BioRole:
        return contactText(contact, "bio");
    case FavoriteRole:
        return contact->value(QStringLiteral("isFavorite")).toBool();
    case PictureRole:
        return contactText(contact, "avatar");
    default:
        return {};
    }
}
