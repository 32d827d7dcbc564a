/*
 * Covers the parent widget with a barrier and offers one choice on it, either a bottom sheet of
 * message actions or a centred row of emojis. Both factories fill their list, wrap the caller's
 * callback so that it takes an index, then show the overlay and give it focus. Painting and hit
 * testing share panelRect() and choiceRects(), so a tap lands on what is drawn there. The overlay
 * deletes itself after a choice, a tap on the barrier or Escape, so a returned pointer goes stale
 * then.
 */
#include "app/features/social/dm_message_overlay.h"

#include "app/features/social/dm_glyphs.h"
#include "packages/design_system/foundation/backdrop_blur.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr int kSheetEntryHeight = 52;
constexpr int kSheetTop = 28; // the handle's strip
constexpr int kPickerCell = 48;
constexpr double kPickerBlurSigma = 25;

// The reaction picker's panel: what lies behind it (the conversation under the barrier) blurred,
// the panel's tint over it, and the emojis in their cells.
class DmReactionPanel : public QWidget {
public:
    DmReactionPanel(const DmChatStyle& style, QStringList emojis, QWidget* parent)
        : QWidget(parent)
        , m_style(style)
        , m_emojis(std::move(emojis))
        , m_backdrop(new BackdropBlur(this, kPickerBlurSigma))
    {
        // Taps go to the overlay, which knows the cells.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The blurred image can change after the first paint, so the panel repaints whenever the
        // backdrop reports a change.
        connect(m_backdrop, &BackdropBlur::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_style.pickerRadius, m_style.pickerRadius);
        // The backdrop image is rectangular, and the clip cuts it to the panel's rounded corners.
        p.setClipPath(shape);
        p.drawImage(QPointF(0, 0), m_backdrop->image());
        p.fillPath(shape, m_style.pickerPanel);
        QFont emoji = m_style.sheetEntry.font();
        emoji.setPixelSize(int(m_style.emojiSize));
        p.setFont(emoji);
        p.setPen(m_style.sheetEntry.color);
        // The 12 px inset and the cell size repeat those of choiceRects(), in panel coordinates.
        // Change both together, or taps will miss the emojis.
        for (int i = 0; i < m_emojis.size(); ++i)
            p.drawText(QRect(12 + i * kPickerCell, 12, kPickerCell, kPickerCell), Qt::AlignCenter, m_emojis[i]);
    }

private:
    DmChatStyle m_style;
    QStringList m_emojis;
    BackdropBlur* m_backdrop;
};

} // namespace

// Fills the parent and watches it for resizes through eventFilter(). The focus policy lets
// keyPressEvent() receive Escape.
DmMessageOverlay::DmMessageOverlay(QWidget* over, const DmChatStyle& style)
    : QWidget(over)
    , m_style(style)
{
    setGeometry(over->rect());
    over->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

DmMessageOverlay* DmMessageOverlay::showActions(QWidget* over, const DmChatStyle& style, QList<DmMessageAction> actions,
    std::function<void(DmMessageAction)> chosen)
{
    auto* overlay = new DmMessageOverlay(over, style);
    overlay->m_sheet = true;
    overlay->m_actions = std::move(actions);
    // The index is looked up in the overlay's own list when the choice is made. The lambda holds a
    // plain overlay pointer, which stays valid because the overlay itself owns m_chosen.
    overlay->m_chosen = [overlay, chosen = std::move(chosen)](int index) { chosen(overlay->m_actions.value(index)); };
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    return overlay;
}

DmMessageOverlay* DmMessageOverlay::showReactions(
    QWidget* over, const DmChatStyle& style, std::function<void(const QString&)> chosen)
{
    auto* overlay = new DmMessageOverlay(over, style);
    overlay->m_sheet = false;
    overlay->m_emojis = dmReactionEmojis();
    overlay->m_chosen = [overlay, chosen = std::move(chosen)](int index) { chosen(overlay->m_emojis.value(index)); };
    overlay->m_panel = new DmReactionPanel(style, overlay->m_emojis, overlay);
    // The width comes from the number of emojis, so m_emojis has to be filled before this call.
    overlay->m_panel->setGeometry(overlay->panelRect());
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    return overlay;
}

// Computes the panel from the current size and the number of choices. Three actions give a sheet
// 28 + 3 * 52 + 16 = 200 px high along the bottom edge; six emojis give a centred panel of 6 * 48
// + 24 = 312 by 72 px.
QRect DmMessageOverlay::panelRect() const
{
    if (m_sheet) {
        const int h = kSheetTop + int(m_actions.size()) * kSheetEntryHeight + 16;
        return QRect(0, height() - h, width(), h);
    }
    const int w = int(m_emojis.size()) * kPickerCell + 24;
    const int h = kPickerCell + 24;
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

// Returns the rectangles in the order of m_actions or m_emojis, so a position in this list is also
// the index that choose() takes.
QList<QRect> DmMessageOverlay::choiceRects() const
{
    const QRect panel = panelRect();
    QList<QRect> rects;
    if (m_sheet) {
        for (int i = 0; i < m_actions.size(); ++i)
            rects << QRect(
                panel.left(), panel.top() + kSheetTop + i * kSheetEntryHeight, panel.width(), kSheetEntryHeight);
    } else {
        for (int i = 0; i < m_emojis.size(); ++i)
            rects << QRect(panel.left() + 12 + i * kPickerCell, panel.top() + 12, kPickerCell, kPickerCell);
    }
    return rects;
}

// Draws the barrier in both modes but only the sheet on top of it. The emojis are painted by the
// child panel.
void DmMessageOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_style.barrier);
    const QRect panel = panelRect();
    const QList<QRect> choices = choiceRects();
    if (m_sheet) {
        QPainterPath sheet;
        const int r = 20;
        // The shape reaches 20 px below the widget, which hides its lower rounded corners and
        // leaves only the top ones visible.
        sheet.addRoundedRect(QRectF(panel).adjusted(0, 0, 0, r), r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(m_style.sheet);
        p.drawPath(sheet);
        p.setBrush(m_style.sheetHandle);
        p.drawRoundedRect(QRectF(panel.center().x() - 20, panel.top() + 12, 40, 4), 2, 2);
        for (int i = 0; i < m_actions.size(); ++i) {
            const QRect row = choices[i];
            const QRectF icon(row.left() + 24, row.center().y() - 11, 22, 22);
            switch (m_actions[i]) {
            case DmMessageAction::react:
                paintDmGlyph(p, icon, DmGlyph::smile, m_style.accent);
                break;
            case DmMessageAction::copy:
                MaterialIcons::paint(p, icon, MaterialIcon::content_copy, m_style.sheetEntry.color);
                break;
            case DmMessageAction::edit:
                paintDmGlyph(p, icon, DmGlyph::pencil, m_style.accent);
                break;
            }
            p.setFont(m_style.sheetEntry.font());
            p.setPen(m_style.sheetEntry.color);
            p.drawText(
                row.adjusted(64, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter, dmMessageActionLabel(m_actions[i]));
        }
        return;
    }
}

// A tap inside the panel that hits no choice, such as on the handle's strip or the padding, leaves
// the overlay open.
void DmMessageOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const QList<QRect> choices = choiceRects();
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].contains(event->position().toPoint())) {
            choose(i);
            return;
        }
    }
    if (!panelRect().contains(event->position().toPoint()))
        deleteLater();
}

void DmMessageOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        deleteLater();
    else
        QWidget::keyPressEvent(event);
}

// The sheet is laid out anew at each paint, but the emoji panel is a child widget and has to be
// moved by hand. The event is passed on, so the parent still handles its own resize.
bool DmMessageOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (m_panel)
            m_panel->setGeometry(panelRect());
    }
    return QWidget::eventFilter(watched, event);
}

void DmMessageOverlay::choose(int index)
{
    // Closed first: the choice may open the next overlay.
    hide();
    // Deletion waits for the event loop, so m_chosen and the list it reads still exist during the
    // call below.
    deleteLater();
    m_chosen(index);
}
