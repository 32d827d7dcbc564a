/*
 * Finds or creates one layer per outermost window and keeps it sized to that window and on top.
 * The constructor installs an event filter on the window: a resize flows through setGeometry and
 * resizeEvent to the resized signal, while a new child queues a raise.
 */
#include "packages/design_system/foundation/overlay_layer.h"

#include <QEvent>

OverlayLayer* OverlayLayer::of(QWidget* context)
{
    QWidget* window = context->window();
    // A dialog is itself a window, so window() alone would stop there; climbing through parents
    // reaches the outermost one.
    while (window->parentWidget())
        window = window->parentWidget()->window();
    if (auto* existing = window->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new OverlayLayer(window);
}

OverlayLayer::OverlayLayer(QWidget* window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("overlayLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    show();
    raise();
}

void OverlayLayer::insert(QWidget* entry)
{
    entry->setParent(this);
    entry->show();
    entry->raise();
    raise();
}

void OverlayLayer::remove(QWidget* entry)
{
    if (!entry)
        return;
    // Unparenting drops the entry from entries() at once, while deferred deletion lets an entry be
    // removed from inside its own handler.
    entry->hide();
    entry->setParent(nullptr);
    entry->deleteLater();
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raiseLater();
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized(size());
}

void OverlayLayer::raiseLater()
{
    // Several children added in one go share a single queued raise.
    if (m_raisePending)
        return;
    m_raisePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_raisePending = false;
            raise();
        },
        Qt::QueuedConnection);
}
