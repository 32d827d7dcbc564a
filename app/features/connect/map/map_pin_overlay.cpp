/*
 * Paints a pin that stays put and a bubble that fades in below it while busy. setBusy starts the
 * fade, and every step of it repaints the widget and decides whether the spinner shows. The
 * spinner is a child widget placed once in the constructor, while the text is painted, so both
 * take their position from bubbleRect.
 */
#include "app/features/connect/map/map_pin_overlay.h"

#include "app/features/connect/map/map_glyphs.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"

#include <QPainter>

namespace {

constexpr int kPinOverlayWidth = 160;
constexpr int kBubbleTop = MapPinOverlay::kPinSize + 6;
constexpr int kBubbleHeight = 28;
const char kFindingArea[] = "Finding area...";

// Width is the text plus 42: 12 padding, 12 spinner, 6 gap and 12 padding. A text of 90 pixels
// gives a bubble 132 wide, starting at x = 14. Text over 118 pixels would be cut off at the
// widget's edges.
QRectF bubbleRect(const QFont& font)
{
    const int textWidth = QFontMetrics(font).horizontalAdvance(QString::fromLatin1(kFindingArea));
    const double bubbleWidth = textWidth + 12 + 6 + 24;
    return { (kPinOverlayWidth - bubbleWidth) / 2, double(kBubbleTop), bubbleWidth, double(kBubbleHeight) };
}

} // namespace

MapPinOverlay::MapPinOverlay(const LocationMapPickerStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_fade(new AnimationController(style.bubbleFadeMs, this))
    , m_spinner(new CircularProgressIndicator(style.onAccent, 1.6, 12.0, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height is 50 + 28 + 4 = 82, fixed even while the bubble is hidden, so the pin does not
    // shift.
    setFixedSize(kPinOverlayWidth, kBubbleTop + kBubbleHeight + 4);
    connect(m_fade, &AnimationController::valueChanged, this, [this] {
        // The painter's opacity does not reach a child widget, so the spinner switches on or off
        // at half fade instead.
        m_spinner->setVisible(m_fade->value() > 0.5);
        update();
    });
    const QRectF bubble = bubbleRect(style.bubbleText.font());
    m_spinner->setGeometry(int(bubble.left() + 12), int(bubble.center().y() - 6), 12, 12);
    m_spinner->hide();
}

void MapPinOverlay::setBusy(bool busy)
{
    // A repeated call with the same state leaves the running fade alone.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        m_fade->forward();
    else
        m_fade->reverse();
}

bool MapPinOverlay::isBubbleShown() const
{
    // This is the state being faded to: it turns false as soon as the fade-out begins.
    return m_busy;
}

void MapPinOverlay::placeTipAt(const QPoint& point)
{
    // The bottom centre of the pin's box lands on point: (200, 300) moves the widget to (120,
    // 256).
    move(point.x() - kPinOverlayWidth / 2, point.y() - kPinSize);
}

void MapPinOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pin((kPinOverlayWidth - kPinSize) / 2.0, 0, kPinSize, kPinSize);
    paintMapGlyph(painter, pin, MapGlyph::pin, m_style.accent);
    const double opacity = m_fade->value();
    if (opacity <= 0)
        return;
    // Set after the pin is painted, so the fade touches just the bubble.
    painter.setOpacity(opacity);
    const QFont font = m_style.bubbleText.font();
    const QRectF bubble = bubbleRect(font);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.pill);
    painter.drawRoundedRect(bubble, kBubbleHeight / 2.0, kBubbleHeight / 2.0);
    painter.setFont(font);
    painter.setPen(m_style.bubbleText.color);
    painter.drawText(
        bubble.adjusted(30, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(kFindingArea));
}
