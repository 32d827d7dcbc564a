/*
 * Turns drags and wheel movement at the top of a scroll area into a refresh request. An event
 * filter measures the pull, and end() compares it with the threshold and emits triggered(). The
 * owner answers by calling setRefreshing(true), which shows the spinner and holds back further
 * signals until it is called with false.
 */
#include "app/features/social/pull_to_refresh.h"

#include "packages/design_system/foundation/circular_progress_indicator.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr double kPullSpinnerStroke = 3.0;
constexpr double kPullSpinnerSize = 28.0;
constexpr int kPullSpinnerTop = 12;

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, double threshold, const QColor& spinnerColour)
    : QObject(area)
    , m_area(area)
    , m_threshold(threshold)
    , m_spinner(new CircularProgressIndicator(spinnerColour, kPullSpinnerStroke, kPullSpinnerSize, area))
{
    m_spinner->setObjectName(QStringLiteral("pullToRefreshSpinner"));
    m_spinner->hide();
    // Mouse and wheel events arrive at the viewport; the area itself is watched only for resizes,
    // which recentre the spinner.
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

void PullToRefresh::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    m_spinner->setVisible(refreshing);
    if (refreshing) {
        place();
        m_spinner->raise();
    }
}

bool PullToRefresh::atTop() const
{
    return m_area->verticalScrollBar()->value() <= m_area->verticalScrollBar()->minimum();
}

void PullToRefresh::end()
{
    // The pull is cleared even while a refresh runs, so a pull made then is not saved up for
    // later.
    const bool pulled = m_pull >= m_threshold;
    m_pull = 0.0;
    if (pulled && !m_refreshing)
        emit triggered();
}

void PullToRefresh::place()
{
    const QSize size = m_spinner->sizeHint();
    m_spinner->move((m_area->width() - size.width()) / 2, kPullSpinnerTop);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Resize)
            place();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a press made at the top can start a pull; reaching the top in the middle of a drag
        // does not.
        m_dragging = mouse->button() == Qt::LeftButton && atTop();
        m_dragStartY = mouse->position().y();
        m_pull = 0.0;
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // This is the distance from the press point, so moving back up shrinks the pull again.
        if (m_dragging && (mouse->buttons() & Qt::LeftButton))
            m_pull = std::max(0.0, mouse->position().y() - m_dragStartY);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            // end() resets m_pull, so the outcome is read first. A long enough pull swallows the
            // release even when a running refresh holds the signal back; a shorter one passes as a
            // normal click.
            const bool pulled = m_pull >= m_threshold;
            end();
            if (pulled)
                return true;
        }
        break;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Without pixel deltas the angle is halved: a usual notch of 120 counts as 60, so a
        // threshold of 100 takes two notches.
        const double dy = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 2.0 : wheel->pixelDelta().y();
        if (atTop() && dy > 0) {
            m_pull += dy;
            // A wheel has no release event, so the pull ends as soon as it reaches the threshold.
            if (m_pull >= m_threshold)
                end();
            return true;
        }
        // Scrolling down, or scrolling away from the top, drops what had been collected.
        m_pull = 0.0;
        break;
    }
    default:
        break;
    }
    return false;
}
