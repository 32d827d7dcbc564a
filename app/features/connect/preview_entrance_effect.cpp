/*
 * Paints its source widget through a pixmap with the opacity and scale last given to
 * setEntrance(); both begin at 0, so nothing is drawn until then.
 */
#include "app/features/connect/preview_entrance_effect.h"

#include <QPainter>

#include <algorithm>

PreviewEntranceEffect::PreviewEntranceEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void PreviewEntranceEffect::setEntrance(double opacity, double scale)
{
    m_opacity = opacity;
    m_scale = scale;
    // The bounds depend on the scale, so Qt must be told before the repaint.
    updateBoundingRect();
    update();
}

QRectF PreviewEntranceEffect::boundingRectFor(const QRectF& rect) const
{
    // Never below the source's own size: at scale 1.2 a 100 by 50 source gets 120 by 60 about the
    // same centre, at 0.5 it keeps 100 by 50.
    const double grow = std::max(m_scale, 1.0);
    QRectF grown(0, 0, rect.width() * grow, rect.height() * grow);
    grown.moveCenter(rect.center());
    return grown;
}

void PreviewEntranceEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0 || m_scale <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
    painter->save();
    // Multiplied, so an opacity already set on the painter still counts.
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the centre to the origin and back makes the scale act about the centre, not the
    // corner.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
