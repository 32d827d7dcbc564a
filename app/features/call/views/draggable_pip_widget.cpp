/*
 * Runs a floating video window inside its parent, with drags, flings, taps, long presses and
 * resizing. Mouse and touch meet in pointerDown(), pointerMove() and pointerUp(), where timers and
 * a small slop tell the gestures apart. m_position and m_size hold the unscaled frame; drags,
 * pinches and the snap and resize animations change them, and applyGeometry() turns them into the
 * widget's geometry. m_currentCorner is the anchor while the size changes. Until the parent has a
 * real size, m_containerSize is empty and a requested corner waits.
 */
#include "app/features/call/views/draggable_pip_widget.h"

#include "app/features/call/views/draggable_pip_controller.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTouchEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kPipRadius = 12.0;
// These limits hold while fingers are pinching; the small and large resting sizes are not checked
// against them.
constexpr double kPipMinWidth = 80.0;
constexpr double kPipMaxWidth = 200.0;
constexpr double kPipMinHeight = 106.0;
constexpr double kPipMaxHeight = 266.0;
constexpr double kPipPressScale = 0.95;
constexpr qint64 kPipPressMs = 200;
// A press that moves further than this starts a drag.
constexpr double kPipDragSlop = 8.0;

// The bounds are compared first because std::clamp is undefined when high is below low.
double pipClampAxis(double value, double low, double high)
{
    // A container too small for the window pins it to the lower bound.
    if (high < low)
        return low;
    return std::clamp(value, low, high);
}

QPointF pipLerp(const QPointF& from, const QPointF& to, double t)
{
    return from + (to - from) * t;
}

double pipDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

DraggablePiPWidget::DraggablePiPWidget(QWidget* child, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_inputs(std::move(inputs))
    , m_snap(new AnimationController(kSnapMs, this))
    , m_resize(new AnimationController(kSnapMs, this))
    , m_press(new AnimationController(kPipPressMs, this))
{
    m_smallSize = QSizeF(m_inputs.width, m_inputs.height);
    m_largeSize = m_smallSize * kLargeFactor;
    m_size = m_smallSize;
    // Without this attribute Qt sends the widget no touch events, and event() would never see a
    // pinch.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Key presses arrive only with focus, which a click gives.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::OpenHandCursor);
    auto* layout = new QVBoxLayout(this);
    // Leaves one pixel free around the child for the border drawn in paintEvent().
    layout->setContentsMargins(1, 1, 1, 1);
    if (child)
        layout->addWidget(child);

    connect(m_snap, &AnimationController::valueChanged, this, [this](double t) {
        // A cleared flag means the end points are out of date, so a late animation value moves
        // nothing.
        if (!m_hasSnap)
            return;
        // Uses the size of this moment, since a resize may be running at the same time.
        m_position = clampPosition(pipLerp(m_snapFrom, m_snapTo, Curves::easeOutCubic.transform(t)), m_size);
        applyGeometry();
    });
    connect(m_resize, &AnimationController::valueChanged, this, [this](double t) {
        if (!m_hasResize)
            return;
        const double eased = Curves::easeOutCubic.transform(t);
        m_size = QSizeF(m_resizeFrom.width() + (m_resizeTo.width() - m_resizeFrom.width()) * eased,
            m_resizeFrom.height() + (m_resizeTo.height() - m_resizeFrom.height()) * eased);
        // Worked out again from the corner at each step, so the window grows away from its anchor:
        // at the top right, going from 120 to 180 wide moves x 60 to the left and the right edge
        // stays put.
        m_position = clampPosition(cornerPosition(m_currentCorner), m_size);
        applyGeometry();
    });
    connect(m_press, &AnimationController::valueChanged, this, &DraggablePiPWidget::applyGeometry);

    attachController();
    if (parent) {
        parent->installEventFilter(this);
        // Can place the window at once, so onCornerChanged may be called before the constructor
        // returns.
        trackContainer();
    }
    applyGeometry();
}

DraggablePiPWidget::~DraggablePiPWidget()
{
    // A tap or long press still waiting must not fire for a window that is going away.
    cancelPending();
    // The controller's handlers capture this, so they have to go first.
    if (m_inputs.controller)
        m_inputs.controller->detach(this);
}

void DraggablePiPWidget::setController(DraggablePiPController* controller)
{
    if (controller == m_inputs.controller)
        return;
    // Detached while the old pointer is still known; otherwise the old controller would go on
    // commanding this window.
    if (m_inputs.controller)
        m_inputs.controller->detach(this);
    m_inputs.controller = controller;
    attachController();
}

void DraggablePiPWidget::attachController()
{
    // A newer window takes the slots over from an older one.
    if (m_inputs.controller) {
        m_inputs.controller->attach(
            this, [this](PiPCorner corner) { snapToCorner(corner); }, [this] { toggleSize(); });
    }
}

void DraggablePiPWidget::cancelPending()
{
    // Goes through pointers so that the members themselves are reset; 0 means no timer is waiting.
    for (quint64* timer : { &m_tapTimer, &m_longPressTimer }) {
        if (*timer != 0)
            Clock::instance().cancel(*timer);
        *timer = 0;
    }
}

QSizeF DraggablePiPWidget::containerSize() const
{
    // Before the first layout the primary screen stands in, and without a screen the size is
    // invalid.
    if (m_containerSize)
        return *m_containerSize;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QSizeF(screen->size()) : QSizeF();
}

QPointF DraggablePiPWidget::cornerPosition(PiPCorner corner) const
{
    // Every corner value other than topLeft gets the top right position.
    if (corner == PiPCorner::topLeft)
        return QPointF(kEdgeMargin, kEdgeMargin);
    // Depends on m_size, so the result is out of date as soon as the size changes.
    return QPointF(containerSize().width() - m_size.width() - kEdgeMargin, kEdgeMargin);
}

QPointF DraggablePiPWidget::clampPosition(const QPointF& position, const QSizeF& size) const
{
    // With no container known there are no limits to apply.
    if (!m_containerSize)
        return position;
    return QPointF(pipClampAxis(position.x(), kEdgeMargin, m_containerSize->width() - size.width() - kEdgeMargin),
        pipClampAxis(position.y(), kEdgeMargin, m_containerSize->height() - size.height() - kEdgeMargin));
}

QRectF DraggablePiPWidget::frameRect() const
{
    return QRectF(clampPosition(m_position, m_size), m_size);
}

void DraggablePiPWidget::initializePosition()
{
    // The first placement jumps straight to the top right without an animation, then reports that
    // corner.
    m_position = clampPosition(QPointF(containerSize().width() - m_size.width() - kEdgeMargin, kEdgeMargin), m_size);
    m_currentCorner = PiPCorner::topRight;
    notifyCornerChanged();
}

void DraggablePiPWidget::trackContainer()
{
    // A container that no one has sized yet has only Qt's default size: the first placement
    // waits for its real one, or the window would keep the corner of that small size.
    QWidget* container = parentWidget();
    if (!m_containerSize && !container->testAttribute(Qt::WA_Resized) && !container->isVisible())
        return;
    const QSizeF size = container->size();
    // A repeated size changes nothing and is dropped early.
    if (m_containerSize && *m_containerSize == size)
        return;
    // Has to be read before the next line fills m_containerSize.
    const bool first = !m_containerSize;
    m_containerSize = size;
    if (first) {
        initializePosition();
        // Emptied as it is read, so the waiting corner is used once. snapToCorner() needs the
        // container size, which is set by now.
        if (const std::optional<PiPCorner> pending = std::exchange(m_snapWhenLaidOut, std::nullopt))
            snapToCorner(*pending);
    } else {
        // A shrinking container pushes the window inwards; a growing one leaves it where it is.
        m_position = clampPosition(m_position, m_size);
    }
    applyGeometry();
}

void DraggablePiPWidget::applyGeometry()
{
    const QRectF frame = frameRect();
    // Pressing shrinks only what is shown: a window 120 wide goes down to 114 around the same
    // centre, and m_position and m_size stay untouched.
    const double scale = 1.0 + (kPipPressScale - 1.0) * Curves::easeOut.transform(m_press->value());
    const QSizeF shown = frame.size() * scale;
    const QRectF drawn(frame.center() - QPointF(shown.width() / 2.0, shown.height() / 2.0), shown);
    setGeometry(drawn.toRect());
    if (m_child) {
        QPainterPath clip;
        // The child is 2 smaller than the window because of the margins, and a radius one less
        // keeps its corner parallel to the border's. The mask follows the drawn size, so it is
        // rebuilt with each geometry change.
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(drawn.size()) - QSizeF(2, 2)), kPipRadius - 1, kPipRadius - 1);
        m_child->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }
    setCursor(m_isDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void DraggablePiPWidget::notifyCornerChanged()
{
    if (m_inputs.onCornerChanged)
        m_inputs.onCornerChanged(m_currentCorner);
}

bool DraggablePiPWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        trackContainer();
    return QWidget::eventFilter(watched, event);
}

void DraggablePiPWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(argb(AppColors::black));
    painter.setPen(QPen(argb(AppColors::white30), 1.0));
    // Half a pixel inwards puts the one-pixel pen exactly on the outermost pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPipRadius, kPipRadius);
}

// ---- pointer ----

void DraggablePiPWidget::pointerDown(const QPointF& global)
{
    m_isPressed = true;
    m_press->forward();
    // Global coordinates, because the window moves under the pointer and local ones would shift
    // with it.
    m_pressGlobal = global;
    m_lastGlobal = global;
    // The first speed is measured from the press.
    m_lastMoveTime = Clock::instance().monotonicMs();
    m_velocity = {};
    m_longPressDrag = false;
    if (m_longPressTimer != 0)
        Clock::instance().cancel(m_longPressTimer);
    m_longPressTimer = Clock::instance().schedule(kLongPressMs, this, [this] {
        m_longPressTimer = 0;
        if (m_isDragging)
            return;
        // A long press: a drag may follow, and it never counts as a fling.
        m_longPressDrag = true;
        HapticFeedback::mediumImpact();
    });
}

void DraggablePiPWidget::pointerMove(const QPointF& global)
{
    const qint64 now = Clock::instance().monotonicMs();
    const QPointF delta = global - m_lastGlobal;
    // After a long press the first move already drags, without the slop. panStart() is skipped, so
    // no start point or time is kept for a fling.
    if (m_longPressDrag) {
        if (!m_isDragging) {
            m_isDragging = true;
            m_isPressed = false;
            m_snap->stop();
            m_hasSnap = false;
        }
        panUpdate(delta);
        m_lastGlobal = global;
        return;
    }
    if (!m_isDragging) {
        // m_lastGlobal stays at the press point until the slop is passed, so the first step covers
        // the whole way and the window does not lag behind. A distance of exactly 8 is not yet a
        // drag.
        if (pipDistance(global, m_pressGlobal) <= kPipDragSlop)
            return;
        if (m_longPressTimer != 0)
            Clock::instance().cancel(m_longPressTimer);
        m_longPressTimer = 0;
        panStart();
    }
    const qint64 elapsed = now - m_lastMoveTime;
    // Pixels per millisecond: 12 pixels in 16 ms give 0.75. Two moves in the same millisecond keep
    // the earlier speed instead of dividing by zero.
    if (elapsed > 0)
        m_velocity = delta / double(elapsed);
    m_lastMoveTime = now;
    panUpdate(delta);
    m_lastGlobal = global;
}

void DraggablePiPWidget::pointerUp(const QPointF& global)
{
    Q_UNUSED(global);
    if (m_longPressTimer != 0)
        Clock::instance().cancel(m_longPressTimer);
    m_longPressTimer = 0;
    m_press->reverse();
    // Checked before m_isDragging, which a long-press drag sets as well. Such a release always
    // snaps to the nearer corner, or does nothing more if the window was not moved, and it is
    // never a tap.
    if (m_longPressDrag) {
        m_longPressDrag = false;
        m_isPressed = false;
        if (m_isDragging) {
            m_isDragging = false;
            snapToNearestEdge();
        }
        applyGeometry();
        return;
    }
    if (m_isDragging) {
        panEnd(m_velocity);
        return;
    }
    m_isPressed = false;
    // A single tap waits to be sure no second one follows.
    if (m_tapTimer != 0)
        return;
    // While one tap is waiting, a second release adds nothing, so two quick touches give one
    // onTap.
    m_tapTimer = Clock::instance().schedule(kDoubleTapMs, this, [this] {
        m_tapTimer = 0;
        HapticFeedback::lightImpact();
        if (m_inputs.onTap)
            m_inputs.onTap();
    });
}

void DraggablePiPWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pointerDown(event->globalPosition());
}

void DraggablePiPWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pointerMove(event->globalPosition());
}

void DraggablePiPWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends press, release, double-click, release. This is the last one: it only ends the
    // pressed look and clears the flag for the next click.
    if (std::exchange(m_releaseEndsDoubleClick, false)) {
        m_isPressed = false;
        m_press->reverse();
        return;
    }
    pointerUp(event->globalPosition());
}

void DraggablePiPWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The first click's release started this timer; stopping it keeps onTap from following the
    // double-click.
    if (m_tapTimer != 0)
        Clock::instance().cancel(m_tapTimer);
    m_tapTimer = 0;
    // The second press of a double-click starts no drag or long press, and its release is no tap.
    if (m_longPressTimer != 0)
        Clock::instance().cancel(m_longPressTimer);
    m_longPressTimer = 0;
    m_releaseEndsDoubleClick = true;
    toggleSize();
}

void DraggablePiPWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_P) {
        toggleSize();
        return;
    }
    // The base class ignores keys it does not use, so they go on to the parent.
    QWidget::keyPressEvent(event);
}

bool DraggablePiPWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        const QList<QEventPoint>& points = touch->points();
        // The list still holds fingers lifted in this event, so those still down are counted
        // separately.
        int down = 0;
        for (const QEventPoint& point : points)
            down += point.state() != QEventPoint::Released ? 1 : 0;
        if (points.size() >= 2 && !m_isDragging && !m_isScaling && event->type() != QEvent::TouchEnd) {
            // A second finger before any drag starts a pinch.
            if (m_longPressTimer != 0)
                Clock::instance().cancel(m_longPressTimer);
            m_longPressTimer = 0;
            // The length and angle at the start are what each later update is measured against.
            const QLineF line(points[0].position(), points[1].position());
            m_touchStartDistance = line.length();
            m_touchStartAngle = line.angle();
            pinchStart();
        } else if (m_isScaling) {
            // Scales with exactly two fingers down. A start distance of 0 would divide by zero.
            if (down == 2 && points.size() >= 2 && m_touchStartDistance > 0) {
                const QLineF line(points[0].position(), points[1].position());
                // Angles run from 0 to 360, so a turn across zero looks huge: from 350 to 10 gives
                // -340, which becomes 20.
                double turn = line.angle() - m_touchStartAngle;
                if (turn > 180)
                    turn -= 360;
                if (turn < -180)
                    turn += 360;
                // The scale is relative to the start: fingers 100 apart that spread to 150 give
                // 1.5.
                pinchUpdate(line.length() / m_touchStartDistance, turn * 3.14159 / 180.0);
            }
            // The pinch lasts until the last finger lifts, so a finger left behind does not begin
            // a drag.
            if (event->type() == QEvent::TouchEnd)
                pinchEnd();
        } else if (!points.isEmpty()) {
            // Only the first finger drags; once a drag runs, a second one cannot begin a pinch.
            const QPointF global = points.first().globalPosition();
            if (event->type() == QEvent::TouchBegin)
                pointerDown(global);
            else if (event->type() == QEvent::TouchUpdate)
                pointerMove(global);
            else
                pointerUp(global);
        }
        // Accepting TouchBegin is what makes Qt deliver the updates and the end that follow.
        event->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_touchpadScale = 1.0;
            // For the touchpad this field holds the rotation added up so far, in degrees, and not
            // a starting angle.
            m_touchStartAngle = 0.0;
            pinchStart();
            break;
        case Qt::ZoomNativeGesture:
            // Each event carries a small change, so the factors multiply: two steps of 0.1 give
            // 1.21.
            m_touchpadScale *= 1.0 + gesture->value();
            pinchUpdate(m_touchpadScale, m_touchStartAngle * 3.14159 / 180.0);
            break;
        case Qt::RotateNativeGesture:
            // Only adds up; the next zoom event passes it on.
            m_touchStartAngle += gesture->value();
            break;
        case Qt::EndNativeGesture:
            pinchEnd();
            break;
        default:
            break;
        }
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

// ---- drag and fling ----

void DraggablePiPWidget::panStart()
{
    // A snap still running would pull the window away from the pointer.
    m_snap->stop();
    m_hasSnap = false;
    // Start place and time are what panEnd() needs to tell a fling from a slow drag.
    m_dragStartPosition = m_position;
    m_dragStartTime = Clock::instance().monotonicMs();
    m_isTrackingSwipe = true;
    m_isDragging = true;
    m_isPressed = false;
    HapticFeedback::selectionClick();
}

void DraggablePiPWidget::panUpdate(const QPointF& delta)
{
    if (!m_containerSize)
        return;
    const QSizeF container = *m_containerSize;
    // Each step is clamped but the pointer's overshoot is not kept, so the window moves back as
    // soon as the pointer turns round, even if it is far outside.
    m_position = QPointF(
        pipClampAxis(m_position.x() + delta.x(), kEdgeMargin, container.width() - m_size.width() - kEdgeMargin),
        pipClampAxis(m_position.y() + delta.y(), kEdgeMargin, container.height() - m_size.height() - kEdgeMargin));
    applyGeometry();
}

void DraggablePiPWidget::panEnd(const QPointF& velocity)
{
    m_isDragging = false;
    const bool tracked = m_isTrackingSwipe && m_dragStartPosition && m_dragStartTime;
    bool fling = false;
    if (tracked) {
        // Judges the average over the whole drag, in a straight line from start to end: 120 pixels
        // in 100 ms make 1.2 per millisecond. The velocity argument only gives the direction. The
        // distance uses the clamped position, so pushing against an edge counts as no movement.
        const qint64 elapsed = Clock::instance().monotonicMs() - *m_dragStartTime;
        const double distance = pipDistance(*m_dragStartPosition, m_position);
        // No movement is never a fling; movement in no time is infinitely fast.
        fling = distance > 0 && (elapsed <= 0 || distance / double(elapsed) > kFlingSpeed);
    }
    m_isTrackingSwipe = false;
    m_dragStartPosition.reset();
    m_dragStartTime.reset();
    if (fling)
        handleSwipe(velocity);
    else
        snapToNearestEdge();
    // Brings the open hand back at once, since m_isDragging is now false.
    applyGeometry();
}

void DraggablePiPWidget::handleSwipe(const QPointF& velocity)
{
    std::optional<PiPCorner> target;
    // The larger part of the velocity decides the axis: (-0.8, 0.3) is across. Equal parts count
    // as up or down.
    if (std::abs(velocity.x()) > std::abs(velocity.y())) {
        // Either way across: to the other top corner.
        switch (m_currentCorner) {
        case PiPCorner::topRight:
            target = PiPCorner::topLeft;
            break;
        case PiPCorner::topLeft:
        case PiPCorner::bottomLeft:
            target = PiPCorner::topRight;
            break;
        case PiPCorner::bottomRight:
            break;
        }
    } else {
        // Up or down alike.
        switch (m_currentCorner) {
        case PiPCorner::topRight:
        case PiPCorner::topLeft:
            target = PiPCorner::bottomLeft;
            break;
        case PiPCorner::bottomLeft:
            target = PiPCorner::topLeft;
            break;
        case PiPCorner::bottomRight:
            break;
        }
    }
    if (!target)
        return;
    HapticFeedback::mediumImpact();
    snapToCorner(*target);
}

void DraggablePiPWidget::snapToNearestEdge()
{
    const double right = pipDistance(m_position, cornerPosition(PiPCorner::topRight));
    const double left = pipDistance(m_position, cornerPosition(PiPCorner::topLeft));
    // Both places share the same height, so x decides. With a container 400 wide and a window 120
    // wide the middle is at x 140: 100 goes left, 200 goes right, and a tie goes right.
    m_currentCorner = left < right ? PiPCorner::topLeft : PiPCorner::topRight;
    notifyCornerChanged();
    animateTo(clampPosition(cornerPosition(m_currentCorner), m_size));
}

void DraggablePiPWidget::snapToCorner(PiPCorner corner)
{
    m_snap->stop();
    m_hasSnap = false;
    if (!m_containerSize) {
        // Kept for trackContainer(); a later request replaces an earlier one.
        m_snapWhenLaidOut = corner;
        return;
    }
    HapticFeedback::lightImpact();
    m_currentCorner = corner;
    // Reported before the window starts moving, and also when the corner is the same as before.
    notifyCornerChanged();
    animateTo(clampPosition(cornerPosition(corner), m_size));
}

void DraggablePiPWidget::animateTo(const QPointF& target)
{
    // Starts from where the window is now, so a snap that interrupts another does not jump.
    m_snapFrom = m_position;
    m_snapTo = target;
    // The end points and the flag are set before the animation starts, because its handler reads
    // them.
    m_hasSnap = true;
    m_snap->forward(0.0);
}

// ---- size ----

void DraggablePiPWidget::toggleSize()
{
    HapticFeedback::mediumImpact();
    // Flips the goal and not the size reached, so a second toggle during the animation turns back
    // from the current size.
    m_isLarge = !m_isLarge;
    animateSizeTo(m_isLarge ? m_largeSize : m_smallSize);
}

void DraggablePiPWidget::animateSizeTo(const QSizeF& target)
{
    m_resizeFrom = m_size;
    m_resizeTo = target;
    m_hasResize = true;
    m_resize->forward(0.0);
}

void DraggablePiPWidget::pinchStart()
{
    m_snap->stop();
    m_hasSnap = false;
    // Both animations write the position, and the resize also writes the size, so they would work
    // against the fingers.
    m_resize->stop();
    m_hasResize = false;
    // Each update scales this size, not the last result, so rounding and clamping do not build up.
    m_scaleStartSize = m_size;
    m_isScaling = true;
    m_isPressed = false;
    m_press->reverse();
    HapticFeedback::selectionClick();
}

void DraggablePiPWidget::pinchUpdate(double scale, double rotationRadians)
{
    if (!m_isScaling || !m_scaleStartSize)
        return;
    // A pinch turned too far is left out and the last size stays until the angle is back within
    // the limit.
    if (std::abs(rotationRadians) * 180.0 / 3.14159 > kRotationLimitDegrees)
        return;
    // Each side is limited by itself: a start of 120 by 160 at scale 2 asks for 240 by 320 and
    // gets 200 by 266.
    m_size = QSizeF(std::clamp(m_scaleStartSize->width() * scale, kPipMinWidth, kPipMaxWidth),
        std::clamp(m_scaleStartSize->height() * scale, kPipMinHeight, kPipMaxHeight));
    m_position = clampPosition(cornerPosition(m_currentCorner), m_size);
    applyGeometry();
    // Two narrow bands give a click as the scale passes through them; each update that lands in
    // one clicks again, and a fast pinch can jump over it.
    if ((scale >= 1.4 && scale <= 1.45) || (scale >= 0.7 && scale <= 0.75))
        HapticFeedback::selectionClick();
}

void DraggablePiPWidget::pinchEnd()
{
    // An end without a start would otherwise resize the window.
    if (!m_isScaling)
        return;
    m_isScaling = false;
    m_scaleStartSize.reset();
    const double area = m_size.width() * m_size.height();
    // The halfway area decides where the window settles. With sizes of 120 by 160 and 180 by 240
    // it is 31200, so letting go at 150 by 200, which is 30000, returns to small.
    const double middle
        = (m_smallSize.width() * m_smallSize.height() + m_largeSize.width() * m_largeSize.height()) / 2.0;
    m_isLarge = area > middle;
    HapticFeedback::mediumImpact();
    // Animates from the size the fingers left, so the window comes to rest at one of the two
    // sizes.
    animateSizeTo(m_isLarge ? m_largeSize : m_smallSize);
}
