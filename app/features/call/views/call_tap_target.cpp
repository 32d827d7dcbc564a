/*
 * Turns the owner's raw mouse events into tap, long-press and double-tap callbacks through an
 * event filter. A left press inside the area starts a timer if a long press is wanted, and the
 * release decides whether it was a tap. Moves are passed on to the owner, while a press, release
 * or double-click handled here is consumed.
 */
#include "app/features/call/views/call_tap_target.h"

#include "app/features/call/views/call_views_style.h"

#include <QMouseEvent>
#include <QWidget>

namespace {

// A press that moves further than this is a drag, not a long press.
constexpr double kCallTapSlop = 8.0;

} // namespace

CallTapTarget::CallTapTarget(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
    // Without tracking, moves arrive only while a button is held, and the cursor could not follow
    // the area.
    owner->setMouseTracking(true);
    owner->installEventFilter(this);
}

CallTapTarget::~CallTapTarget()
{
    cancelLongPress();
}

bool CallTapTarget::inside(const QPointF& point) const
{
    const QRectF bounds = area ? area() : QRectF(m_owner->rect());
    return bounds.contains(point);
}

void CallTapTarget::cancelLongPress()
{
    if (m_longPress != 0)
        Clock::instance().cancel(m_longPress);
    m_longPress = 0;
}

bool CallTapTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_owner)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (inside(mouse->position()) && showsHand)
            m_owner->setCursor(Qt::PointingHandCursor);
        else
            m_owner->unsetCursor();
        // The distance is the sum of both axes: 5 across and 4 down make 9, which is over 8. Only
        // the long press is given up; a release inside is still a tap.
        if (m_down && (mouse->position() - m_pressPoint).manhattanLength() > kCallTapSlop)
            cancelLongPress();
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !inside(mouse->position()))
            return false;
        m_down = true;
        m_longPressed = false;
        m_pressPoint = mouse->position();
        cancelLongPress();
        if (onLongPress) {
            m_longPress = Clock::instance().schedule(CallViewsStyle::standard().longPressMs, this, [this] {
                // Cleared first, because a fired timer has nothing left to cancel.
                m_longPress = 0;
                m_longPressed = true;
                if (onLongPress)
                    onLongPress();
            });
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release whose press was not taken here goes on to the owner.
        if (!m_down || mouse->button() != Qt::LeftButton)
            return false;
        m_down = false;
        cancelLongPress();
        if (!m_longPressed && inside(mouse->position()) && onTap)
            onTap();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !inside(mouse->position()) || !onDoubleTap)
            return false;
        // The press of a double-click starts no long press; its release is no tap.
        cancelLongPress();
        m_down = false;
        // The first click's release has already called onTap by now.
        onDoubleTap();
        return true;
    }
    case QEvent::Leave:
        m_owner->unsetCursor();
        return false;
    default:
        return false;
    }
}
