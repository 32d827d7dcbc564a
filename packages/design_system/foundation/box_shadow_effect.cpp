/*
 * Paints shadows and then the widget over them; drawing and bounding rectangle take the same
 * margins off, so the shadows stay inside the area Qt repaints.
 */
#include "packages/design_system/foundation/box_shadow_effect.h"

#include <QPainter>

BoxShadowEffect::BoxShadowEffect(QList<BoxShadow> shadows, double cornerRadius, QObject* parent)
    : QGraphicsEffect(parent)
    , m_shadows(std::move(shadows))
    , m_cornerRadius(cornerRadius)
{
}

void BoxShadowEffect::setBoxMargins(const QMargins& margins)
{
    m_boxMargins = margins;
    // boundingRectFor depends on the margins, so Qt must be told.
    updateBoundingRect();
    update();
}

QRectF BoxShadowEffect::boundingRectFor(const QRectF& rect) const
{
    return BoxShadow::extent(rect.marginsRemoved(m_boxMargins.toMarginsF()), m_shadows) | rect;
}

void BoxShadowEffect::draw(QPainter* painter)
{
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates).marginsRemoved(m_boxMargins.toMarginsF());
    BoxShadow::paint(*painter, box, m_cornerRadius, m_shadows);
    drawSource(painter);
}
