/*
 * Paints and runs a sheet of emoji laid over a call view. There are no child widgets: the panel,
 * the close button and the tiles are rectangles computed anew from the current size and the style,
 * and painting, hovering and clicking share them, so what is drawn and what reacts stay in step. A
 * left click or Escape leads to dismiss(), which hides the picker and lets the event loop delete
 * it.
 */
#include "app/features/call/views/reactions_picker.h"

#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_views_style.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPickerColumns = 4;

} // namespace

const QStringList& ReactionsPicker::reactions()
{
    // The position in this list is the index used by emojiRects(), emojiAt(), pick() and the
    // painting. A ninth entry would land in a third row, for which panelRect() leaves no height.
    static const QStringList set { "❤️", "😍", "😂", "👍", "🎉", "🔥", "😮", "💯" };
    return set;
}

ReactionsPicker* ReactionsPicker::show(QWidget* over, std::function<void(const QString&)> onReactionSelected)
{
    auto* picker = new ReactionsPicker(over, std::move(onReactionSelected));
    // The static show() hides the one inherited from QWidget, hence the qualified call.
    picker->QWidget::show();
    picker->raise();
    // Key events go to the focused widget; without focus Escape would not arrive here.
    picker->setFocus();
    return picker;
}

ReactionsPicker::ReactionsPicker(QWidget* over, std::function<void(const QString&)> onReactionSelected)
    : QWidget(over)
    , m_onReactionSelected(std::move(onReactionSelected))
{
    // Covers the whole parent, not just the panel, so that clicks beside the panel land here and
    // can close the sheet.
    setGeometry(over->rect());
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    // A child does not grow with its parent by itself; the filter watches for the parent's
    // resizes.
    over->installEventFilter(this);
}

QRectF ReactionsPicker::panelRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const double inset = style.pickerInset;
    const double panelWidth = std::min<double>(width(), style.pickerMaxWidth);
    // Four tiles share what the insets and three gaps leave. With a width of 400, an inset of 16
    // and a gap of 8, a tile would be (400 - 32 - 24) / 4 = 86. emojiRects() repeats this formula,
    // so the two must change together.
    const double tile = (panelWidth - inset * 2 - style.pickerGap * (kPickerColumns - 1)) / kPickerColumns;
    const double panelHeight = inset + style.pickerTitleHeight + inset + tile * 2 + style.pickerGap + inset;
    return QRectF((width() - panelWidth) / 2, height() - panelHeight, panelWidth, panelHeight);
}

QRectF ReactionsPicker::closeRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const QRectF panel = panelRect();
    const double size = style.pickerTitleHeight;
    return QRectF(panel.right() - style.pickerInset - size, panel.top() + style.pickerInset, size, size);
}

QList<QRectF> ReactionsPicker::emojiRects() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const QRectF panel = panelRect();
    const double inset = style.pickerInset;
    const double tile = (panel.width() - inset * 2 - style.pickerGap * (kPickerColumns - 1)) / kPickerColumns;
    const double top = panel.top() + inset + style.pickerTitleHeight + inset;
    QList<QRectF> rects;
    for (int i = 0; i < reactions().size(); ++i) {
        // Remainder and quotient give column and row: index 5 sits in column 1 of row 1, the
        // second tile of the lower row.
        rects << QRectF(panel.left() + inset + (i % kPickerColumns) * (tile + style.pickerGap),
            top + (i / kPickerColumns) * (tile + style.pickerGap), tile, tile);
    }
    return rects;
}

// The index must be valid, as it is not checked here; the click handler passes only what emojiAt()
// found.
void ReactionsPicker::pick(int index)
{
    HapticFeedback::mediumImpact();
    const QString emoji = reactions()[index];
    // Emoji and callback are copied to locals and the sheet is dismissed first, so the callback
    // runs with the sheet already hidden and needs nothing from this object.
    const auto selected = m_onReactionSelected;
    dismiss();
    if (selected)
        selected(emoji);
}

void ReactionsPicker::dismiss()
{
    hide();
    // Called from the picker's own event handlers, where an immediate delete would destroy the
    // object while it is still running.
    deleteLater();
}

int ReactionsPicker::emojiAt(const QPointF& point) const
{
    const QList<QRectF> tiles = emojiRects();
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles[i].contains(point))
            return i;
    }
    return -1;
}

void ReactionsPicker::mousePressEvent(QMouseEvent* event)
{
    // An ignored press would travel on to the parent, so the call view underneath would take part
    // in the click.
    event->accept();
}

void ReactionsPicker::mouseMoveEvent(QMouseEvent* event)
{
    const bool onButton = emojiAt(event->position()) >= 0 || closeRect().contains(event->position());
    if (onButton)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ReactionsPicker::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the place of the release counts, not that of the press. A release on the panel between
    // the tiles does nothing.
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    if (closeRect().contains(at)) {
        HapticFeedback::lightImpact();
        dismiss();
    } else if (const int index = emojiAt(at); index >= 0) {
        pick(index);
    } else if (!panelRect().contains(at)) {
        dismiss();
    }
}

void ReactionsPicker::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    QPainterPath sheet;
    const double r = style.pickerRadius;
    // Runs clockwise from the bottom left with square lower corners. Qt measures angles
    // counter-clockwise from three o'clock, so 180 with a sweep of -90 goes from the left side up
    // to the top, and 90 with -90 from the top to the right side.
    sheet.moveTo(panel.bottomLeft());
    sheet.lineTo(panel.left(), panel.top() + r);
    sheet.arcTo(QRectF(panel.left(), panel.top(), r * 2, r * 2), 180, -90);
    sheet.lineTo(panel.right() - r, panel.top());
    sheet.arcTo(QRectF(panel.right() - r * 2, panel.top(), r * 2, r * 2), 90, -90);
    sheet.lineTo(panel.bottomRight());
    sheet.closeSubpath();
    painter.fillPath(sheet, style.pickerPanel);

    painter.setFont(style.pickerTitle.font());
    painter.setPen(style.pickerTitle.color);
    painter.drawText(QRectF(panel.left() + style.pickerInset, panel.top() + style.pickerInset,
                         panel.width() - style.pickerInset * 2, style.pickerTitleHeight),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Send a Reaction"));

    const QRectF close = closeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.pickerTileFill);
    painter.drawEllipse(close);
    const double icon = close.width() * 0.55;
    CallIcons::paint(painter, QRectF(close.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), CallIcon::close,
        style.pickerTitle.color);

    QFont emojiFont = painter.font();
    emojiFont.setPointSizeF(style.pickerEmojiPoints);
    painter.setFont(emojiFont);
    const QList<QRectF> tiles = emojiRects();
    for (int i = 0; i < tiles.size(); ++i) {
        // The pen goes off so the tile gets no outline, and on again below because text is drawn
        // with it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.pickerTileFill);
        painter.drawRoundedRect(tiles[i], style.tileRadius, style.tileRadius);
        painter.setPen(style.pickerTitle.color);
        painter.drawText(tiles[i], Qt::AlignCenter, reactions()[i]);
    }
}

void ReactionsPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ReactionsPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // False lets the parent handle its own event as usual.
    return false;
}
