#include "app/features/social/contacts/contact_list_model.h"

#include "app/widgets/network_image_loader.h"

#include <QPointer>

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

ContactEntry ContactListModel::contactAt(int row) const
{
    return row >= 0 && row < m_contacts.size() ? m_contacts.at(row) : ContactEntry {};
}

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
    case Qt::DisplayRole:
    case NameRole:
        return contactText(contact, "name");
    case BioRole:
        return contactText(contact, "bio");
    case FavoriteRole:
        return contact->value(QStringLiteral("isFavorite")).toBool();
    case PictureRole: {
        const QString address = contactText(contact, "avatar");
        if (address.isEmpty())
            return QImage();
        loadPicture(address);
        return m_pictures.value(address);
    }
    default:
        return {};
    }
}

void ContactListModel::loadPicture(const QString& address) const
{
    if (m_asked.contains(address))
        return;
    m_asked.insert(address);
    QPointer<const ContactListModel> self(this);
    NetworkImageLoader::instance().load(
        address, const_cast<ContactListModel*>(this), [self, address](const QImage& picture) {
            if (!self || picture.isNull())
                return;
            auto* model = const_cast<ContactListModel*>(self.data());
            model->m_pictures.insert(address, picture);
            for (int row = 0; row < model->m_contacts.size(); ++row) {
                if (contactText(model->m_contacts.at(row), "avatar") == address)
                    emit model->dataChanged(model->index(row), model->index(row), { PictureRole });
            }
        });
}
