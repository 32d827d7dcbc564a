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

QRect BackdropBlur::shownPart(const QWidget* target)
{
    QRect shown = target->rect();
    for (const QWidget* w = target; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        shown &= QRect(target->mapFrom(parent, QPoint(0, 0)), parent->size());
    }
    return shown;
}

void BackdropBlur::refresh()
{
    m_pending = false;
    if (!m_target->isVisible() || m_target->rect().isEmpty())
        return;
    const QRect shown = shownPart(m_target);
    if (shown.isEmpty()) {
        // Below the fold: nothing to take yet; the plain fill stands in until it scrolls in.
        if (!m_image.isNull() || !m_covered.isEmpty()) {
            m_image = QImage();
            m_covered = QRect();
            emit changed();
        }
        return;
    }
    // Blur a margin around the shown part too, so the edges blend with their surroundings, but
    // never take anything from beyond the window.
    const int margin = static_cast<int>(std::ceil(2.0 * m_sigma));
    const QWidget* window = m_target->window();
    const QRect inWindow(m_target->mapFrom(window, QPoint(0, 0)), window->size());
    const QRect area = shown.adjusted(-margin, -margin, margin, margin) & inWindow;
    QImage behind = grabBehind(m_target, area);
    ImageBlur::gaussian(behind, m_sigma * behind.devicePixelRatio());
    const double dpr = behind.devicePixelRatio();
    QImage image(m_target->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRect source((shown.topLeft() - area.topLeft()) * dpr, shown.size() * dpr);
    painter.drawImage(QRectF(shown), behind, QRectF(source));
    painter.end();
    m_image = image;
    m_covered = shown;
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
            watchAncestors();
            scheduleRefresh();
            break;
        case QEvent::ParentChange:
            watchAncestors();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            scheduleRefresh();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // An ancestor moved (a page scrolled): only a part that newly shows needs a new copy;
        // the glow behind the glass changes too slowly for the rest to matter.
        if (m_target->isVisible() && !m_covered.contains(shownPart(m_target)))
            scheduleRefresh();
    }
    return QObject::eventFilter(watched, event);
}

void BackdropBlur::watchAncestors()
{
    for (const QPointer<QWidget>& ancestor : std::as_const(m_ancestors)) {
        if (ancestor)
            ancestor->removeEventFilter(this);
    }
    m_ancestors.clear();
    for (QWidget* w = m_target->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        m_ancestors << w;
    }
}

void BackdropBlur::scheduleRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    // After the current layout pass, when every widget stands where it will be painted.
    QMetaObject::invokeMethod(this, &BackdropBlur::refresh, Qt::QueuedConnection);
}
