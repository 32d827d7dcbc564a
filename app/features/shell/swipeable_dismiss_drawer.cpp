/*
 * Drives the whole life of the drawer from one animation: the constructor runs it forward, close()
 * runs it back, and its end after close() hides and deletes the widget. Each new value moves the
 * panel and repaints the veil, so the two stay in step. A filter on the application sees the
 * host's resizes and the mouse events that the panel's own children receive.
 */
#include "app/features/shell/swipeable_dismiss_drawer.h"

#include "app/features/shell/shell_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/keyboard_focus.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

SwipeableDismissDrawer::SwipeableDismissDrawer(QWidget* panel, double widthShare, QWidget* host)
    : QWidget(host)
    , m_panel(panel)
    , m_widthShare(widthShare)
    , m_slide(new AnimationController(kOpenMs, this))
{
    setObjectName(QStringLiteral("sessionsDrawerRoute"));
    m_panel->setParent(this);
    setGeometry(host->rect());
    connect(m_slide, &AnimationController::valueChanged, this, [this] {
        layoutPanel();
        update();
    });
    // Only an end that follows close() counts. The deletion is deferred because this runs inside a
    // signal of m_slide, which is a child of the drawer.
    connect(m_slide, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::dismissed && m_closing) {
            hide();
            emit closed();
            deleteLater();
        }
    });
    qApp->installEventFilter(this);
    layoutPanel();
    show();
    raise();
    m_panel->show();
    // Must be read before the panel takes the focus below. A focus outside the host is not
    // remembered; the host itself then gets it on closing.
    if (QWidget* focus = window()->focusWidget(); focus && host->isAncestorOf(focus))
        m_coveredFocus = focus;
    if (!KeyboardFocus::focusFirstField(m_panel))
        m_panel->setFocus(Qt::OtherFocusReason);
    m_slide->forward();
}

SwipeableDismissDrawer::~SwipeableDismissDrawer()
{
    qApp->removeEventFilter(this);
}

void SwipeableDismissDrawer::close()
{
    if (m_closing)
        return;
    m_closing = true;
    // Done as the slide begins, so keys typed during it already reach the shell.
    giveFocusBack();
    m_slide->setDuration(kCloseMs);
    m_slide->reverse();
}

void SwipeableDismissDrawer::giveFocusBack()
{
    // Only a focus the drawer holds, or one lost with nothing to take it.
    QWidget* focus = window()->focusWidget();
    if (focus && !isAncestorOf(focus))
        return;
    QWidget* host = parentWidget();
    if (m_coveredFocus && m_coveredFocus->isEnabled() && host && m_coveredFocus->isVisibleTo(host))
        m_coveredFocus->setFocus(Qt::OtherFocusReason);
    else if (host)
        host->setFocus(Qt::OtherFocusReason);
}

void SwipeableDismissDrawer::layoutPanel()
{
    // With a width of 400 and a share of 0.85, w is 340: x runs from -340 at t = 0 through -170 at
    // t = 0.5 to 0 at t = 1.
    const int w = qRound(width() * m_widthShare);
    const double t = Curves::easeOutCubic.transform(m_slide->value());
    m_panel->setGeometry(qRound(-w + w * t), 0, w, height());
}

void SwipeableDismissDrawer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

void SwipeableDismissDrawer::paintEvent(QPaintEvent*)
{
    QColor veil = ShellStyle::current().scrim;
    veil.setAlphaF(static_cast<float>(veil.alphaF() * m_slide->value()));
    QPainter(this).fillRect(rect(), veil);
}

void SwipeableDismissDrawer::mousePressEvent(QMouseEvent* event)
{
    // A tap on the veil (outside the panel) closes the drawer.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
    // Keeps the press from travelling on to the shell underneath.
    event->accept();
}

bool SwipeableDismissDrawer::isInside(QObject* object) const
{
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

bool SwipeableDismissDrawer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == parentWidget()) {
        setGeometry(parentWidget()->rect());
        return false;
    }
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        || m_closing || !isInside(watched))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global, because the events arrive through different widgets, each with its own local
    // coordinates.
    const double x = mouse->globalPosition().x();
    if (type == QEvent::MouseButtonPress) {
        m_dragging = true;
        m_dragStartX = x;
    } else if (type == QEvent::MouseMove && m_dragging) {
        // The travel must exceed the limit: from a press at 300, a move to 220 does nothing and
        // one to 219 closes.
        if (x - m_dragStartX < -kDismissTravel) {
            m_dragging = false;
            close();
        }
    } else if (type == QEvent::MouseButtonRelease) {
        m_dragging = false;
    }
    // Nothing is consumed, so the panel's buttons and lists still get their clicks and drags.
    return false;
}
