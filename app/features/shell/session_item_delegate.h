#pragma once

#include <QStyledItemDelegate>

// Draws a drawer row as a rounded card: the title on at most two lines above the time, the
// current session filled and highlighted, the others outlined; the spinner row is left to the
// spinner the view places on it.
class SessionItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
