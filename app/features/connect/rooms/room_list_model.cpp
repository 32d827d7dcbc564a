/*
 * Hands the received rooms to the view as a flat list, with the texts worked out by
 * RoomBrowserController on request.
 */
#include "app/features/connect/rooms/room_list_model.h"

#include "app/features/connect/rooms/room_browser_controller.h"

void RoomListModel::setRooms(const QList<VideoRoom>& rooms)
{
    // An unchanged result skips the reset, which would make the view drop its selection and
    // current row.
    if (rooms == m_rooms)
        return;
    beginResetModel();
    m_rooms = rooms;
    endResetModel();
}

int RoomListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rooms.size());
}

QVariant RoomListModel::data(const QModelIndex& index, int role) const
{
    // Bad rows give an empty value here, whereas room() expects a valid row.
    if (!index.isValid() || index.row() >= m_rooms.size())
        return {};
    const VideoRoom& room = m_rooms.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return RoomBrowserController::displayName(room);
    case LetterRole:
        return RoomBrowserController::avatarLetter(room);
    case TypeRole:
        return RoomBrowserController::typeLabel(room.roomType);
    case MembersRole:
        return RoomBrowserController::membersText(room);
    default:
        return {};
    }
}
