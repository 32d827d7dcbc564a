#pragma once

#include "app/models/video_room.h"

#include <QAbstractListModel>
#include <QList>

// The rooms of the last search, in the order received, for the room browser's list.
class RoomListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, LetterRole, TypeRole, MembersRole };

    using QAbstractListModel::QAbstractListModel;

    void setRooms(const QList<VideoRoom>& rooms);
    const VideoRoom& room(int row) const { return m_rooms.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<VideoRoom> m_rooms;
};
