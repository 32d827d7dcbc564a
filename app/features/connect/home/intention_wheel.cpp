/*
 * Draws the intentions as a vertical drum of cards, turned by dragging, the mouse wheel, the
 * arrows or a tap. m_offset, in pixels, is the position the rest follows from: rounded to a whole
 * item it gives the centred index, and setOffset() reports a change of that index to the
 * controller as the new selection. Selections made elsewhere come back through
 * syncFromController(), with m_reporting and m_dragging keeping it from answering the wheel's own
 * turning. Drags and wheel steps end in animateTo(), which settles on a whole item.
 */
#include "app/features/connect/home/intention_wheel.h"

#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_overlay.h"
#include "app/features/connect/home/connect_home_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Cards sit a little closer than their extent, as on a drum seen from the front.
constexpr double kSqueeze = 0.9;
// Pixels the pointer must travel before a press counts as a drag and no longer as a tap.
constexpr double kWheelDragSlop = 4;
// How many pixels a drag may pull the wheel past its first or last item.
constexpr double kOverscroll = 40;

// The clamps below rely on at least one intention, since an empty list would give -1 as the upper
// bound.
int lastIntention()
{
    return int(ConnectHomeController::intentionIds().size()) - 1;
}

// Lets a fade run from where it is now to target.
void fadeTo(AnimationController* fade, double target)
{
    // Called on every change of offset, so a fade already at its target is left alone.
    if (fade->value() == target)
        return;
    if (target > fade->value())
        fade->forward();
    else
        fade->reverse();
}

} // namespace

IntentionWheel::IntentionWheel(ConnectHomeController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_move(new AnimationController(kMoveMs, this))
    , m_upFade(new AnimationController(kArrowFadeMs, this))
    , m_downFade(new AnimationController(kArrowFadeMs, this))
{
    setObjectName(QStringLiteral("intentionWheel"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Intentions"));
    // Index, target and offset are set directly and not through setOffset(), so building the wheel
    // neither clicks nor writes a selection back.
    m_reportedIndex = m_controller->selectedIndex();
    m_moveTarget = m_reportedIndex;
    m_offset = m_reportedIndex * kItemExtent;
    // The fades start at their final values, so the arrows do not fade in on first showing.
    m_upFade->setValue(m_reportedIndex > 0 ? 1.0 : 0.0);
    m_downFade->setValue(m_reportedIndex < lastIntention() ? 1.0 : 0.0);
    connect(m_move, &AnimationController::valueChanged, this, [this](double t) {
        const double eased = Curves::easeOutCubic.transform(t);
        setOffset(lerp(m_moveFrom, m_moveTarget * double(kItemExtent), eased));
    });
    for (AnimationController* fade : { m_upFade, m_downFade })
        connect(fade, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_controller, &ConnectHomeController::changed, this, &IntentionWheel::syncFromController);
}

IntentionWheel::~IntentionWheel() = default;

QSize IntentionWheel::sizeHint() const
{
    return { 360, m_viewportHeight + 2 * kArrowHeight };
}

void IntentionWheel::setViewportHeight(int height)
{
    height = std::clamp(height, int(kMinViewportHeight), int(kViewportHeight));
    if (height == m_viewportHeight)
        return;
    m_viewportHeight = height;
    // The size hint depends on this height, so the parent's layout has to be told.
    updateGeometry();
    update();
}

int IntentionWheel::centredIndex() const
{
    // An offset of 1.4 items gives 1 and one of 1.6 gives 2. The clamp matters while the wheel is
    // pulled past an end, where rounding alone could leave the list.
    return std::clamp(int(std::lround(m_offset / kItemExtent)), 0, lastIntention());
}

bool IntentionWheel::isMoving() const
{
    return m_move->isAnimating();
}

double IntentionWheel::upArrowOpacity() const
{
    // At an end the arrow is dimmed to kArrowDimmed and not removed, so its place stays the same.
    return lerp(kArrowDimmed, kArrowShown, m_upFade->value());
}

double IntentionWheel::downArrowOpacity() const
{
    return lerp(kArrowDimmed, kArrowShown, m_downFade->value());
}

QRect IntentionWheel::upArrowRect() const
{
    return { (width() - 64) / 2, 0, 64, kArrowHeight };
}

QRect IntentionWheel::downArrowRect() const
{
    return { (width() - 64) / 2, kArrowHeight + m_viewportHeight, 64, kArrowHeight };
}

void IntentionWheel::animateTo(int index)
{
    // The clamp lets callers ask for one step beyond an end.
    index = std::clamp(index, 0, lastIntention());
    // Starting from the present offset lets a new move take over from a running one without a
    // jump.
    m_moveFrom = m_offset;
    m_moveTarget = index;
    // Less than half a pixel away there is nothing to see moving, so the wheel snaps into place.
    if (std::abs(m_offset - index * kItemExtent) < 0.5) {
        m_move->stop();
        setOffset(index * kItemExtent);
        return;
    }
    m_move->forward(0.0);
}

void IntentionWheel::setOffset(double offset)
{
    m_offset = offset;
    const int centred = centredIndex();
    // Reported once per change of the centred item, and during a move too: going from 0 to 2 also
    // selects 1 when a step of the animation lands nearest to it.
    if (centred != m_reportedIndex) {
        m_reportedIndex = centred;
        // The wheel's own turn changes the selection: nothing to follow back.
        m_reporting = true;
        HapticFeedback::selectionClick();
        m_controller->setSelectedIndex(centred);
        m_reporting = false;
    }
    fadeArrows();
    update();
}

void IntentionWheel::syncFromController()
{
    // While the user drags, the hand decides and the controller is not followed.
    if (m_reporting || m_dragging)
        return;
    const int selected = m_controller->selectedIndex();
    // During a move the destination stands for the wheel's position, so a selection equal to it
    // starts no second move.
    const int target = isMoving() ? m_moveTarget : centredIndex();
    if (target == selected)
        return;
    if (!isVisible()) {
        // A reset while the wheel is away: it is simply there when it comes back.
        m_move->stop();
        m_moveTarget = selected;
        setOffset(selected * kItemExtent);
        return;
    }
    animateTo(selected);
}

void IntentionWheel::fadeArrows()
{
    const int centred = centredIndex();
    fadeTo(m_upFade, centred > 0 ? 1.0 : 0.0);
    fadeTo(m_downFade, centred < lastIntention() ? 1.0 : 0.0);
}

// Used for painting and for taps alike, so a tap meets the card where it is drawn. One item from
// the middle, a card's centre is 0.9 of an extent away, its scale is 0.92 and its width 0.86 *
// 0.92, about 0.79 of the wheel's. The scale stops falling at 0.7, from 3.75 items on.
QRectF IntentionWheel::cardRect(int index) const
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    const double distance = (index * kItemExtent - m_offset) / kItemExtent;
    const double centreY = kArrowHeight + m_viewportHeight / 2.0 + distance * kItemExtent * kSqueeze;
    const bool centred = index == m_controller->selectedIndex();
    const double scale = std::max(0.7, 1.0 - 0.08 * std::abs(distance));
    const double cardWidth = (centred ? width() : width() * 0.86) * scale;
    const double cardHeight = (centred ? s.selectedCardHeight : s.cardHeight) * scale;
    return { (width() - cardWidth) / 2, centreY - cardHeight / 2, cardWidth, cardHeight };
}

void IntentionWheel::paintCard(QPainter& painter, int index) const
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    const QString id = ConnectHomeController::intentionIds().at(index);
    const bool centred = index == m_controller->selectedIndex();
    const QRectF box = cardRect(index);
    const double distance = std::abs((index * kItemExtent - m_offset) / kItemExtent);
    painter.save();
    // One item away gives 0.7, two give 0.4, and further out it stays at 0.35.
    painter.setOpacity(std::clamp(1.0 - 0.3 * distance, 0.35, 1.0));
    painter.setPen(QPen(centred ? s.selectedBorder : s.cardBorder, 1.5));
    painter.setBrush(centred ? s.selectedFill : s.cardFill);
    // Half the pen's width of 1.5 is taken off each side, so the border stays inside the box.
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), s.cardRadius, s.cardRadius);
    const TextStyle& name = centred ? s.selectedName : s.cardName;
    // Recovers the scale cardRect() applied, so name and emoji shrink with the card.
    const double scale = box.height() / (centred ? s.selectedCardHeight : s.cardHeight);
    const TextStyle sized
        = name.withSize(name.fontSize * scale * (id == QLatin1String("emotional_support") ? 0.85 : 1));
    painter.setFont(sized.font());
    painter.setPen(sized.color);
    const QString text = ConnectHomeOverlay::intentionName(id);
    const QFontMetricsF metrics(sized.font());
    // A name may have two lines and the wider one counts; for a single line the second section is
    // empty and measures 0.
    const double textWidth = std::max(metrics.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)),
        metrics.horizontalAdvance(text.section(QLatin1Char('\n'), 1, 1)));
    const double emojiWidth = 34 * scale;
    // Emoji and text are centred as one group, not each by itself.
    const double left = box.center().x() - (emojiWidth + textWidth) / 2;
    QFont emojiFont = sized.font();
    emojiFont.setPointSizeF(22 * scale);
    painter.setFont(emojiFont);
    painter.setPen(s.selectedName.color);
    painter.drawText(QRectF(left, box.top(), emojiWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
        ConnectHomeOverlay::intentionEmoji(id));
    painter.setFont(sized.font());
    painter.setPen(sized.color);
    painter.drawText(
        QRectF(left + emojiWidth, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignHCenter, text);
    painter.restore();
}

void IntentionWheel::paintArrow(QPainter& painter, const QRect& area, bool up, double opacity) const
{
    painter.save();
    painter.setOpacity(opacity);
    MaterialIcons::paint(painter, QRectF(area.center().x() - 14, area.center().y() - 14, 28, 28),
        up ? MaterialIcon::expand_less : MaterialIcon::expand_more, ConnectHomeStyle::standard().chevron);
    painter.restore();
}

void IntentionWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintArrow(painter, upArrowRect(), true, upArrowOpacity());
    paintArrow(painter, downArrowRect(), false, downArrowOpacity());
    // Set after the arrows are painted: cards turning past the viewport are cut off there and do
    // not cover the arrows.
    painter.setClipRect(QRect(0, kArrowHeight, width(), m_viewportHeight));
    // The middle card last, over its neighbours.
    const int selected = m_controller->selectedIndex();
    for (int i = 0; i <= lastIntention(); ++i) {
        if (i != selected)
            paintCard(painter, i);
    }
    paintCard(painter, selected);
}

void IntentionWheel::mousePressEvent(QMouseEvent* event)
{
    // A press that is ignored leaves m_pressAt empty, which makes the move and release that follow
    // do nothing.
    if (event->button() != Qt::LeftButton || m_controller->isBusy())
        return;
    m_pressAt = event->position();
    m_pressOffset = m_offset;
    m_dragging = false;
}

void IntentionWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    const double dy = event->position().y() - m_pressAt->y();
    if (!m_dragging && std::abs(dy) < kWheelDragSlop)
        return;
    // A running move is stopped only once the press has become a drag.
    if (!m_dragging)
        m_move->stop();
    m_dragging = true;
    // Dragging up turns to later items: a dy of -50 adds 50 to the offset.
    setOffset(std::clamp(m_pressOffset - dy, -kOverscroll, lastIntention() * kItemExtent + kOverscroll));
}

void IntentionWheel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    const bool dragged = m_dragging;
    m_pressAt.reset();
    // Cleared before the wheel settles, because syncFromController() ignores the controller as
    // long as it is set. After a pull past an end, the clamped centred index brings the wheel back
    // to that end.
    m_dragging = false;
    if (dragged)
        animateTo(centredIndex());
    else
        tapAt(event->position());
}

void IntentionWheel::tapAt(QPointF position)
{
    // The arrows come before the cards, and a tap on one ends here even at the end of the list, so
    // it cannot reach a card reaching underneath.
    if (upArrowRect().contains(position.toPoint())) {
        if (m_controller->selectedIndex() > 0)
            animateTo(m_controller->selectedIndex() - 1);
        return;
    }
    if (downArrowRect().contains(position.toPoint())) {
        if (m_controller->selectedIndex() < lastIntention())
            animateTo(m_controller->selectedIndex() + 1);
        return;
    }
    const int selected = m_controller->selectedIndex();
    if (cardRect(selected).contains(position)) {
        // Only a tap on the selected card picks the intention; a tap on another card just turns
        // the wheel to it.
        m_controller->selectIntent(ConnectHomeController::intentionIds().at(selected));
        return;
    }
    for (int i = 0; i <= lastIntention(); ++i) {
        if (i != selected && cardRect(i).contains(position)) {
            animateTo(i);
            return;
        }
    }
}

void IntentionWheel::wheelEvent(QWheelEvent* event)
{
    if (m_controller->isBusy())
        return;
    // Small deltas add up until they make a notch: four events of 30 turn one card.
    m_wheelDelta += event->angleDelta().y();
    if (std::abs(m_wheelDelta) < 120)
        return;
    const int step = m_wheelDelta < 0 ? 1 : -1;
    // What exceeds 120 is dropped, so a single event of 240 also turns one card.
    m_wheelDelta = 0;
    // Counting from the destination lets quick notches add up: two from item 1 lead to 3 even if
    // the first move is still running.
    const int from = isMoving() ? m_moveTarget : centredIndex();
    animateTo(from + step);
    event->accept();
}
