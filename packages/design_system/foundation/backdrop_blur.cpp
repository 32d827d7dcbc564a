#include "packages/design_system/foundation/backdrop_blur.h"

#include "packages/design_system/foundation/image_blur.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

BackdropBlur::BackdropBlur(QWidget* target, double sigma)
    : QObject(target)
    , m_target(target)
    , m_sigma(sigma)
{
    target->installEventFilter(this);
}

void BackdropBlur::refresh()
{
    m_pending = false;
    if (!m_target->isVisible() || m_target->rect().isEmpty())
        return;
    // Blur a margin around the rectangle too, so the edges blend with their surroundings.
    const int margin = static_cast<int>(std::ceil(2.0 * m_sigma));
    const QRect area = m_target->rect().adjusted(-margin, -margin, margin, margin);
    QImage behind = grabBehind(m_target, area);
    ImageBlur::gaussian(behind, m_sigma * behind.devicePixelRatio());
    const double dpr = behind.devicePixelRatio();
    m_image = behind.copy(
        QRect(QPoint(static_cast<int>(margin * dpr), static_cast<int>(margin * dpr)), m_target->size() * dpr));
    m_image.setDevicePixelRatio(dpr);
    emit changed();
}

QImage BackdropBlur::grabBehind(QWidget* target, const QRect& rect)
{
    const double dpr = target->devicePixelRatioF();
    QImage image(rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);

    // Ancestors from the window down to the target's parent.
    QList<QWidget*> chain;
    for (QWidget* w = target->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.prepend(w);
    for (qsizetype i = 0; i < chain.size(); ++i) {
        QWidget* ancestor = chain[i];
        QWidget* next = i + 1 < chain.size() ? chain[i + 1] : target;
        const QRect inAncestor(target->mapTo(ancestor, rect.topLeft()), rect.size());
        const QWidget::RenderFlags own
            = ancestor->isWindow() ? QWidget::RenderFlags(QWidget::DrawWindowBackground) : QWidget::RenderFlags();
        ancestor->render(&painter, QPoint(), QRegion(inAncestor), own);
        // Children are stacked in the order of the list: those before next lie below it.
        for (QObject* child : ancestor->children()) {
            if (child == next)
                break;
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!sibling || sibling->isWindow() || !sibling->isVisible())
                continue;
            const QRect inSibling = inAncestor.translated(-sibling->pos()) & sibling->rect();
            if (inSibling.isEmpty())
                continue;
            sibling->render(&painter, sibling->mapTo(ancestor, inSibling.topLeft()) - inAncestor.topLeft(),
                QRegion(inSibling), QWidget::DrawChildren);
        }
    }
    return image;
}

bool BackdropBlur::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            scheduleRefresh();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void BackdropBlur::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    // After the current layout pass, when every widget stands where it will be painted.
    QMetaObject::invokeMethod(this, &BackdropBlur::refresh, Qt::QueuedConnection);
}
