#pragma once

#include "app/features/connect/rooms/rooms_style.h"

#include <QStyledItemDelegate>

// Paints one room of the browser's list as a card: the initial in a round avatar, the name on one
// line, the type chip, the member count and the "Join" button.
class RoomCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 84;
    static constexpr int kSpacing = 10;

    explicit RoomCardDelegate(RoomsStyle style, QObject* parent = nullptr);

    // The "Join" button of a card drawn in rect.
    static QRectF joinRect(const QRect& rect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    RoomsStyle m_style;
};
