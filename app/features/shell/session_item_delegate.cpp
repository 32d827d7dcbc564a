/*
 * Measures and paints one row of the session list. sizeHint() fixes the height by laying out the
 * title and time at the list's width, and paint() lays the same texts out again inside the
 * rectangle it is given, so both must agree on padding, gap and line limits or the text no longer
 * fits its card. Neither keeps state: the style and the model's roles are read afresh on each
 * call.
 */
#include "app/features/shell/session_item_delegate.h"

#include "app/features/shell/session_list_model.h"
#include "app/features/shell/shell_style.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

constexpr double kTitleTimeGap = 4.0;
constexpr double kSpinnerRowHeight = 56.0;

} // namespace

QSize SessionItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ShellStyle style = ShellStyle::current();
    // The list's own width: the option's rectangle is not laid out yet when rows are measured.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    const int width = view ? view->viewport()->width() : option.rect.width();
    if (index.data(SessionListModel::SpinnerRole).toBool())
        return { width, int(kSpinnerRowHeight) };
    const bool current = index.data(SessionListModel::CurrentRole).toBool();
    const double textWidth = width - 2 * style.itemPadding;
    TextPainter title(
        index.data(SessionListModel::TitleRole).toString(), current ? style.activeTitle : style.inactiveTitle, 2);
    title.layout(textWidth);
    TextPainter time(index.data(SessionListModel::TimeRole).toString(), style.inactiveTime, 1);
    time.layout(textWidth);
    const double height = 2 * style.itemPadding + title.size().height() + kTitleTimeGap + time.size().height();
    // The spacing belongs to the row's height, and paint() cuts it off the card's bottom again.
    // Rounding up keeps a fractional text height from being clipped: 61.3 plus a spacing of 8
    // gives 70.
    return { width, qCeil(height + style.itemSpacing) };
}

void SessionItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ShellStyle style = ShellStyle::current();
    // Returns before save(), so no restore() is owed.
    if (index.data(SessionListModel::SpinnerRole).toBool())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool current = index.data(SessionListModel::CurrentRole).toBool();
    const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -style.itemSpacing);
    if (current) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.activeFill);
    } else {
        painter->setPen(QPen(style.inactiveBorder, 1.0));
        painter->setBrush(style.inactiveFill);
    }
    // A 1 px outline is centred on its path, so an inset of half a pixel keeps it within the card:
    // at a left edge of 0 it covers 0 to 1.
    const QRectF box = current ? card : card.adjusted(0.5, 0.5, -0.5, -0.5);
    painter->drawRoundedRect(box, style.itemRadius, style.itemRadius);
    // Painted before the texts so that the tint lies under them.
    if (!current && (option.state & QStyle::State_MouseOver)) {
        QColor hover = style.inactiveBorder;
        hover.setAlphaF(hover.alphaF() * 0.5f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover);
        painter->drawRoundedRect(box, style.itemRadius, style.itemRadius);
    }
    const double textWidth = card.width() - 2 * style.itemPadding;
    TextPainter title(
        index.data(SessionListModel::TitleRole).toString(), current ? style.activeTitle : style.inactiveTitle, 2);
    title.layout(textWidth);
    const QPointF origin(card.left() + style.itemPadding, card.top() + style.itemPadding);
    title.paint(*painter, origin);
    TextPainter time(
        index.data(SessionListModel::TimeRole).toString(), current ? style.activeTime : style.inactiveTime, 1);
    time.layout(textWidth);
    time.paint(*painter, origin + QPointF(0, title.size().height() + kTitleTimeGap));
    painter->restore();
}
