/*
 * Keeps a fractional position, where 1.5 means halfway between pages 1 and 2, and lays the pages
 * out side by side from it. Drags, wheel swipes, jumps and animations all go through
 * setPosition(), which moves the pages and reports the change. Mouse input arrives through a
 * filter on the whole application, because the widgets inside the pages would otherwise receive it
 * first. A finished gesture goes through settle() to runTo(), and only such moves end in
 * pageSettled(). Pages are built by the factory when first needed and kept until rebuilt.
 */
#include "app/features/shell/shell_pager.h"

#include "app/core/design/drawer_scaffold.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A flick faster than this (pixels per second) goes on to the next page.
constexpr double kFlingVelocity = 400.0;

} // namespace

ShellPager::ShellPager(PageFactory factory, int initialPage, QWidget* parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_position(initialPage)
    , m_current(initialPage)
    , m_motion(new AnimationController(kSettleMs, this))
{
    setObjectName(QStringLiteral("shellPager"));
    connect(m_motion, &AnimationController::valueChanged, this, [this](double t) {
        // After a drag the page is already moving, so the curve starts fast; a programmed move
        // starts gently.
        const Curve& curve = m_motionFromDrag ? Curves::easeOutCubic : Curves::easeInOut;
        setPosition(m_motionFrom + (m_motionTo - m_motionFrom) * curve.transform(t));
    });
    connect(m_motion, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status != AnimationController::Status::completed)
            return;
        // Lands exactly on the page, so that layoutPages() hides the neighbour.
        setPosition(m_motionTo);
        if (m_motionFromDrag)
            emit pageSettled(m_current);
    });
    qApp->installEventFilter(this);
    ensurePage(initialPage);
}

ShellPager::~ShellPager()
{
    qApp->removeEventFilter(this);
}

QWidget* ShellPager::ensurePage(int index)
{
    if (index < 0 || index >= kPageCount)
        return nullptr;
    QPointer<QWidget>& slot = m_pages[static_cast<size_t>(index)];
    // The slot is filled before layoutPages() runs, because that calls ensurePage() again for
    // visible pages; an empty slot there would recurse. The factory must return a widget, as its
    // result is used unchecked.
    if (!slot) {
        slot = m_factory(index);
        slot->setParent(this);
        slot->hide();
        layoutPages();
    }
    return slot;
}

void ShellPager::setPosition(double position)
{
    position = std::clamp(position, 0.0, double(kPageCount - 1));
    // An unchanged position emits nothing, so listeners hear only real moves.
    if (position == m_position)
        return;
    m_position = position;
    layoutPages();
    emit positionChanged(m_position);
}

void ShellPager::layoutPages()
{
    // At 1.3 pages 1 and 2 are shown; at exactly 2.0 both bounds are 2 and one page remains.
    const int low = static_cast<int>(std::floor(m_position));
    const int high = static_cast<int>(std::ceil(m_position));
    for (int i = 0; i < kPageCount; ++i) {
        const bool shown = i == low || i == high;
        QWidget* page = shown ? ensurePage(i) : m_pages[static_cast<size_t>(i)].data();
        if (!page)
            continue;
        if (shown) {
            // With a width of 400 and position 1.25, page 1 sits at -100 and page 2 at 300.
            page->setGeometry(qRound((i - m_position) * width()), 0, width(), height());
            page->show();
        } else {
            // When a focused widget is hidden, Qt passes the focus along the tab chain, possibly
            // into another page. Taking it to the pager first prevents that; -1 matches no page,
            // so none is spared.
            if (QWidget* focus = window()->focusWidget(); focus && page->isAncestorOf(focus))
                takeFocusFromPages(-1);
            page->hide();
        }
    }
}

void ShellPager::takeFocusFromPages(int keep)
{
    QWidget* focus = window()->focusWidget();
    if (!focus || focus == this)
        return;
    for (int i = 0; i < kPageCount; ++i) {
        const QWidget* page = m_pages[static_cast<size_t>(i)];
        if (i != keep && page && (page == focus || page->isAncestorOf(focus))) {
            setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void ShellPager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void ShellPager::jumpToPage(int index)
{
    // A running animation would otherwise go on moving the position away from the requested page.
    m_motion->stop();
    m_current = std::clamp(index, 0, kPageCount - 1);
    takeFocusFromPages(m_current);
    setPosition(m_current);
}

void ShellPager::animateToPage(int index)
{
    runTo(index, kAnimatedMoveMs, false);
}

void ShellPager::rebuildPage(int index)
{
    if (index < 0 || index >= kPageCount)
        return;
    if (QWidget* old = m_pages[static_cast<size_t>(index)]) {
        // Rebuilding the current page must release focus inside it too, so no page is spared then;
        // otherwise the current one keeps its focus.
        takeFocusFromPages(index == m_current ? -1 : m_current);
        old->hide();
        // Deferred deletion lets a page ask for its own rebuild from one of its handlers. Clearing
        // the slot makes layoutPages() build the replacement now if the page is visible, or leave
        // it until needed.
        old->deleteLater();
        m_pages[static_cast<size_t>(index)] = nullptr;
    }
    layoutPages();
}

void ShellPager::runTo(int index, qint64 durationMs, bool fromDrag)
{
    // The target becomes current as soon as the move starts, not when it ends, and focus leaves
    // the other pages at the same moment.
    m_current = std::clamp(index, 0, kPageCount - 1);
    takeFocusFromPages(m_current);
    m_motion->stop();
    m_motionFrom = m_position;
    m_motionTo = m_current;
    m_motionFromDrag = fromDrag;
    // With no distance to cover no animation runs, so a drag that ends exactly on a page reports
    // the settling here.
    if (m_motionFrom == m_motionTo) {
        if (fromDrag)
            emit pageSettled(m_current);
        return;
    }
    // Build the page it heads for now, not half way there.
    ensurePage(m_current);
    m_motion->setDuration(durationMs);
    m_motion->forward(0.0);
}

void ShellPager::settle(double velocity)
{
    const double base = std::round(m_position);
    int target = static_cast<int>(base);
    // Dragging left gives a negative velocity and leads to the next page: a flick from page 1
    // released at 1.2 goes to 2, where rounding alone would return to 1. A slow release goes to
    // the nearest page.
    if (std::abs(velocity) > kFlingVelocity) {
        // A flick goes one page on in its direction from where the drag started.
        target = static_cast<int>(std::round(m_pressPosition)) + (velocity < 0 ? 1 : -1);
    }
    runTo(std::clamp(target, 0, kPageCount - 1), kSettleMs, true);
}

bool ShellPager::isInside(const QWidget* container, QObject* object)
{
    // A null container or an object that is not a widget counts as outside.
    for (auto* w = qobject_cast<QWidget*>(object); w && container; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

bool ShellPager::ownsItsDrag(QObject* object) const
{
    // A page's end drawer, pulled from the page's edge or open, keeps its drags.
    for (auto* w = qobject_cast<QWidget*>(object); w && w != this; w = w->parentWidget()) {
        if (w->property(DrawerScaffold::kOwnsHorizontalDrag).toBool())
            return true;
    }
    return false;
}

bool ShellPager::isRedelivery(const QMouseEvent* event)
{
    // Qt hands a parent a copy of the event: the same kind, place and time.
    const bool same = m_lastEventType == event->type() && m_lastEventTimestamp == event->timestamp()
        && m_lastEventGlobalPos == event->globalPosition();
    // The event is recorded on every call, so call this once per delivery; a second call for the
    // same event would report a repeat.
    m_lastEventType = event->type();
    m_lastEventTimestamp = event->timestamp();
    m_lastEventGlobalPos = event->globalPosition();
    return same;
}

bool ShellPager::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // A press the receiver ignores goes on to its parents: follow it once.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const bool onPages = isInside(this, watched);
    // isRedelivery() is tested last so that only events which concern the pager are remembered.
    if ((!onPages && !isInside(m_edgeAlso, watched)) || !isVisible() || isRedelivery(mouse))
        return false;
    const QPointF pos = mapFromGlobal(mouse->globalPosition());
    const qint64 now = Clock::instance().monotonicMs();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || ownsItsDrag(watched))
            return false;
        // Beside the pages only the edge strip is followed.
        if (!onPages && pos.x() >= kEdgeStripWidth) {
            m_pressed = false;
            return false;
        }
        m_pressed = true;
        m_dragging = false;
        // A press in the edge strip can only become an edge swipe; the move branch below does not
        // drag pages for it.
        m_fromEdge = pos.x() < kEdgeStripWidth;
        m_pressPos = pos;
        m_pressPosition = m_position;
        m_lastPos = pos;
        m_lastMs = now;
        m_velocity = 0.0;
        return false;
    }
    if (!m_pressed)
        return false;
    if (type == QEvent::MouseMove) {
        // At least 1 ms is assumed, so two moves in the same millisecond do not divide by zero.
        // The speed covers just the latest step: 6 pixels in 10 ms is 600 per second.
        const qint64 dt = std::max<qint64>(1, now - m_lastMs);
        m_velocity = (pos.x() - m_lastPos.x()) * 1000.0 / double(dt);
        m_lastPos = pos;
        m_lastMs = now;
        const QPointF travel = pos - m_pressPos;
        // The pages follow only once the pointer has passed the slop and gone further sideways
        // than up or down, which leaves clicks and vertical scrolling to the page.
        if (!m_dragging && !m_fromEdge && std::abs(travel.x()) > kDragSlop
            && std::abs(travel.x()) > std::abs(travel.y())) {
            m_dragging = true;
            m_motion->stop();
        }
        // Measured from the press, not from the last move, so rounding does not build up: 100
        // pixels left at a width of 400 takes position 1.0 to 1.25.
        if (m_dragging && width() > 0)
            setPosition(m_pressPosition - travel.x() / width());
        // Once dragging, moves are consumed and the widget under the pointer no longer sees them.
        return m_dragging;
    }
    // Release.
    m_pressed = false;
    if (m_fromEdge) {
        m_fromEdge = false;
        // Both distance and final speed must point right, so a swipe that stops or turns back
        // before release does not count.
        if (pos.x() - m_pressPos.x() > kDragSlop && m_velocity > kEdgeSwipeVelocity) {
            emit edgeSwipe();
            return true;
        }
        return false;
    }
    if (!m_dragging)
        return false;
    m_dragging = false;
    settle(m_velocity);
    return true;
}

void ShellPager::wheelEvent(QWheelEvent* event)
{
    // A sideways trackpad swipe moves the pages; they settle once it pauses.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    if (std::abs(delta.x()) <= std::abs(delta.y()) || width() <= 0) {
        event->ignore();
        return;
    }
    // Only the first event of a swipe stops the animation and notes where the swipe began.
    if (!m_wheelSettle) {
        m_motion->stop();
        m_pressPosition = m_position;
    }
    setPosition(m_position - double(delta.x()) / width());
    delete m_wheelSettle;
    auto* marker = new QObject(this);
    m_wheelSettle = marker;
    ClockTimer::singleShot(150, marker, [this, marker] {
        marker->deleteLater();
        // Zero velocity means the nearest page: a swipe that pauses at 1.4 returns to 1, one at
        // 1.6 goes on to 2.
        settle(0.0);
    });
    event->accept();
}
