/*
 * Keeps a round button pinned near a top corner of its parent. The parent's resizes are watched
 * through an event filter, and place() then recomputes the position from the parent's new width.
 */
#include "app/features/call/views/minimized_pip.h"

#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_circle.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QEvent>

namespace {

constexpr double kMinimizedInset = 8.0;

} // namespace

MinimizedPiP::MinimizedPiP(PiPCorner corner, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_corner(corner)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    auto* button = new GlassCircle(
        { .diameter = double(style.minimizedSize),
            .borderColor = style.glassBorder,
            .borderWidth = style.glassBorderWidth,
            .icon = CallIcon::person_outline,
            .iconSize = style.minimizedSize / 2.0 },
        [onTap = std::move(onTap)] {
            HapticFeedback::lightImpact();
            if (onTap)
                onTap();
        },
        this);
    setFixedSize(button->size());
    // The parent must not be null: it is dereferenced here and in place(). The filter reports
    // later resizes, so the first position is set by hand.
    parent->installEventFilter(this);
    place();
}

QPointF MinimizedPiP::position(double parentWidth, PiPCorner corner)
{
    const double size = CallViewsStyle::standard().minimizedSize;
    // With a button of 48 in a parent 400 wide, the right corner gives x = 400 - 8 - 48 = 344, the
    // left one 8.
    const double x = corner == PiPCorner::topRight ? parentWidth - kMinimizedInset - size : kMinimizedInset;
    return QPointF(x, kMinimizedInset);
}

bool MinimizedPiP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // False lets the parent go on to handle its own event.
    return false;
}

void MinimizedPiP::place()
{
    move(position(parentWidget()->width(), m_corner).toPoint());
}
