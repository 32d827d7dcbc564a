/*
 * Paints the overlay by hand from one number, the seconds spent reconnecting, and two repeating
 * animations. setSeconds() and the animations only ask for a repaint; paintEvent() then works out
 * texts, sizes and positions afresh, so nothing has to be kept in step between frames. Painting
 * and mouse handling both take their geometry from layoutParts(), which is why the button reacts
 * exactly where it is drawn. The overlay neither counts time nor ends the call itself: it shows
 * the number it was given and runs the callback from the constructor.
 */
#include "app/features/call/reconnecting_overlay.h"

#include "app/features/call/call_overlay_style.h"
#include "app/features/call/pulse_motion.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Used twice each: layoutParts() reserves this many line heights and paintEvent() passes the same
// limit to the TextPainter. The two uses must agree, or a long text would outgrow its block.
constexpr int kReconnectHeadlineLines = 2;
constexpr int kReconnectHelpLines = 2;

} // namespace

ReconnectingOverlay::ReconnectingOverlay(int seconds, std::function<void()> onEndCall, QWidget* parent)
    : QWidget(parent)
    , m_seconds(seconds)
    , m_onEndCall(std::move(onEndCall))
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor
    // would not show on a plain hover.
    setMouseTracking(true);
    m_pulse = new AnimationController(style.reconnectPulseMs, this);
    m_spin = new AnimationController(style.spinnerTurnMs, this);
    // qOverload picks the update() without arguments. Qt merges update requests that are pending
    // together, so two running animations do not double the painting.
    for (AnimationController* controller : { m_pulse, m_spin })
        connect(controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_pulse->repeat();
    m_spin->repeat();
}

ReconnectingOverlay::~ReconnectingOverlay() = default;

void ReconnectingOverlay::setSeconds(int seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    // A new connection loss can take the seconds from, say, 12 back to 0. The button then vanishes
    // under a resting pointer without a mouse move, so the hand cursor has to be dropped here.
    if (!showsEndCall())
        unsetCursor();
    update();
}

// The bounds are exclusive and tested in rising order: 4 gives the first text, 5 and 14 the
// second, 15 and 29 the third, 30 and above the last.
QString ReconnectingOverlay::headlineFor(int seconds)
{
    if (seconds < 5)
        return QStringLiteral("Reconnecting...");
    if (seconds < 15)
        return QStringLiteral("Still trying to reconnect...");
    if (seconds < 30)
        return QStringLiteral("Connection is taking longer than usual...");
    return QStringLiteral("Having trouble reconnecting...");
}

// The steps at 10 and 20 differ from the headline's 5, 15 and 30, so the two texts never change in
// the same second. At 12, "Still trying to reconnect..." stands above "Please wait...".
QString ReconnectingOverlay::helpLineFor(int seconds)
{
    if (seconds < 10)
        return QStringLiteral("Please wait while we restore your connection");
    if (seconds < 20)
        return QStringLiteral("Try moving to an area with better signal");
    return QStringLiteral("You may want to check your internet connection");
}

// Seconds are not turned into minutes: 75 reads "75s". layoutParts() measures this same text to
// size the pill.
QString ReconnectingOverlay::pillText() const
{
    return QString::number(m_seconds) + QLatin1Char('s');
}

double ReconnectingOverlay::pulseScale() const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    return pulseBetween(style.reconnectPulseMin, style.reconnectPulseMax, m_pulse->value());
}

// The width left between the side margins, within 0 and the column's maximum. If the margin were
// 20 and the maximum 400, a width of 300 would give 260, 600 would give 400, and 30 would give 0
// instead of -10.
double ReconnectingOverlay::columnWidth() const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    return std::clamp(width() - 2.0 * style.sideMargin, 0.0, double(style.columnMaxWidth));
}

ReconnectingOverlay::Layout ReconnectingOverlay::layoutParts() const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    const double column = columnWidth();
    const double left = (width() - column) / 2.0;
    // Text blocks take the height of their most lines, so a longer text later moves nothing.
    const double headlineHeight = style.headline.lineHeight() * kReconnectHeadlineLines;
    const double helpHeight = style.help.lineHeight() * kReconnectHelpLines;
    // This sum must hold the same parts and gaps as the steps of y below; a part added in one
    // place alone would push the column off centre.
    const double total = style.reconnectBadgeSize + style.badgeToHeadline + headlineHeight + style.headlineToHelp
        + helpHeight + style.helpToPill + style.pillHeight + style.pillToEndCall + style.endCallHeight;
    // Negative when the widget is lower than the column: 300 high with a total of 340 gives -20,
    // so the column is cut equally at top and bottom.
    double y = (height() - total) / 2.0;

    Layout layout;
    layout.badge
        = QRectF((width() - style.reconnectBadgeSize) / 2.0, y, style.reconnectBadgeSize, style.reconnectBadgeSize);
    y += style.reconnectBadgeSize + style.badgeToHeadline;
    layout.headline = QRectF(left, y, column, headlineHeight);
    y += headlineHeight + style.headlineToHelp;
    layout.helpLine = QRectF(left, y, column, helpHeight);
    y += helpHeight + style.helpToPill;
    // The pill is as wide as its content, so it must be measured with the font paintPill() draws
    // with. It grows on both sides when the text gains a digit, as from "9s" to "10s".
    const QFontMetricsF metrics(style.pillText.font());
    const double pillWidth
        = 2.0 * style.pillPadding + style.pillIconSize + style.pillGap + metrics.horizontalAdvance(pillText());
    layout.pill = QRectF((width() - pillWidth) / 2.0, y, pillWidth, style.pillHeight);
    y += style.pillHeight + style.pillToEndCall;
    // Filled in even while the button is hidden, so users of this rectangle must also ask
    // showsEndCall().
    layout.endCall = QRectF(left, y, column, style.endCallHeight);
    return layout;
}

void ReconnectingOverlay::paintEvent(QPaintEvent*)
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style.scrim);

    const Layout layout = layoutParts();
    paintBadge(painter, layout.badge);
    // The local variable hides the method of the same name, hence this->.
    TextPainter headline(this->headline(), style.headline, kReconnectHeadlineLines, Qt::AlignHCenter);
    headline.layout(layout.headline.width());
    // Each text sits at the middle of its block.
    headline.paint(
        painter, QPointF(layout.headline.left(), layout.headline.center().y() - headline.size().height() / 2.0));
    TextPainter help(helpLine(), style.help, kReconnectHelpLines, Qt::AlignHCenter);
    help.layout(layout.helpLine.width());
    help.paint(painter, QPointF(layout.helpLine.left(), layout.helpLine.top()));
    paintPill(painter, layout.pill);
    if (showsEndCall())
        paintEndCall(painter, layout.endCall);
}

void ReconnectingOverlay::paintBadge(QPainter& painter, const QRectF& area) const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    // Scaled around the centre of the unscaled area, so the pulse never moves the parts below.
    const double size = area.width() * pulseScale();
    const QRectF badge(area.center().x() - size / 2.0, area.center().y() - size / 2.0, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.reconnectBadgeFill);
    painter.drawEllipse(badge);

    // Qt draws a stroke centred on its path, so half its width lies outside. The inset takes that
    // half back and leaves 2 more pixels to the disc's edge.
    const double inset = style.spinnerWidth / 2.0 + 2.0;
    const QRectF ring = badge.adjusted(inset, inset, -inset, -inset);
    QPen pen(style.spinner, style.spinnerWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The minus
    // turns the ring clockwise, and 90 * 16 moves its start to twelve o'clock. At a value of 0.25
    // the start is -1440 + 1440 = 0, three o'clock. The arc spans 270 degrees, which leaves a
    // quarter open.
    const int start = int(-360.0 * 16 * m_spin->value());
    painter.drawArc(ring, start + 90 * 16, -270 * 16);

    const double icon = style.wifiIconSize * pulseScale();
    MaterialIcons::paint(painter, QRectF(badge.center().x() - icon / 2.0, badge.center().y() - icon / 2.0, icon, icon),
        MaterialIcon::wifi_off, style.spinner);
}

void ReconnectingOverlay::paintPill(QPainter& painter, const QRectF& area) const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.pillFill);
    painter.drawRoundedRect(area, area.height() / 2.0, area.height() / 2.0);
    const double icon = style.pillIconSize;
    const QRectF iconRect(area.left() + style.pillPadding, area.center().y() - icon / 2.0, icon, icon);
    MaterialIcons::paint(painter, iconRect, MaterialIcon::timer, style.pillText.color);
    painter.setFont(style.pillText.font());
    painter.setPen(style.pillText.color);
    // Wider than the text by the gap and the padding, so rounding in the text's measured width
    // cannot cut it.
    const QRectF textRect(iconRect.right() + style.pillGap, area.top(), area.right() - iconRect.right(), area.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, pillText());
}

void ReconnectingOverlay::paintEndCall(QPainter& painter, const QRectF& area) const
{
    const CallOverlayStyle& style = CallOverlayStyle::standard();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.endCallFill);
    painter.drawRoundedRect(area, style.endCallRadius, style.endCallRadius);

    const QString label = QStringLiteral("End Call");
    const QFontMetricsF metrics(style.endCallLabel.font());
    const double icon = style.endCallIconSize;
    // Icon, gap and label are centred as one group: with 20, 8 and 60 the group is 88 wide and
    // starts 44 left of the centre.
    const double contentWidth = icon + style.endCallGap + metrics.horizontalAdvance(label);
    const double left = area.center().x() - contentWidth / 2.0;
    MaterialIcons::paint(painter, QRectF(left, area.center().y() - icon / 2.0, icon, icon), MaterialIcon::call_end,
        style.endCallLabel.color);
    painter.setFont(style.endCallLabel.font());
    painter.setPen(style.endCallLabel.color);
    painter.drawText(QRectF(left + icon + style.endCallGap, area.top(), contentWidth, area.height()),
        Qt::AlignLeft | Qt::AlignVCenter, label);
}

// The visibility test is needed because the layout keeps the button's rectangle while it is
// hidden.
bool ReconnectingOverlay::overEndCall(const QPointF& position) const
{
    return showsEndCall() && layoutParts().endCall.contains(position);
}

void ReconnectingOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (overEndCall(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ReconnectingOverlay::leaveEvent(QEvent*)
{
    unsetCursor();
}

// Acts on release, at the release point: dragging off the button before letting go cancels the
// press.
void ReconnectingOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !overEndCall(event->position()))
        return;
    HapticFeedback::mediumImpact();
    if (m_onEndCall)
        m_onEndCall();
}
