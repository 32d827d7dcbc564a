/*
 * Lays a child out inside a box and paints the box from one outline. BorderRadius::path builds
 * that outline; the backdrop, the fill and, through strokeInside, the border follow it. The margin
 * is taken off both in boxRect and in the shadow effect, so shadow and fill share the same
 * rectangle.
 */
#include "packages/design_system/foundation/decorated_box.h"

#include "packages/design_system/foundation/box_shadow_effect.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

QPainterPath BorderRadius::path(const QRectF& rect) const
{
    // Corners too large for the box shrink together, keeping their proportions.
    double scale = 1.0;
    auto fit = [&scale](double length, double a, double b) {
        // In a box 40 high, two radii of 30 on one side give a scale of 40 / 60, so they become 20
        // and the other corners shrink by a third too. The second test avoids dividing by zero
        // when length is negative.
        if (a + b > length && a + b > 0)
            scale = std::min(scale, length / (a + b));
    };
    fit(rect.width(), topLeft, topRight);
    fit(rect.width(), bottomLeft, bottomRight);
    fit(rect.height(), topLeft, bottomLeft);
    fit(rect.height(), topRight, bottomRight);
    const double tl = topLeft * scale;
    const double tr = topRight * scale;
    const double br = bottomRight * scale;
    const double bl = bottomLeft * scale;
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // Qt angles run anticlockwise from the right, so 90 with a sweep of -90 turns the corner
    // clockwise. A square corner needs no arc, as the lines meet there.
    if (tr > 0)
        path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void BorderRadius::strokeInside(QPainter& painter, const QRectF& rect, const QPen& pen) const
{
    const double half = pen.widthF() / 2.0;
    BorderRadius inner = *this;
    // The stroke's centre line runs half a pen width inside the edge; a radius of 12 with a pen of
    // 2 becomes 11, which keeps the stroke's outer edge on the original corner.
    for (double* r : { &inner.topLeft, &inner.topRight, &inner.bottomRight, &inner.bottomLeft })
        *r = std::max(0.0, *r - half);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner.path(rect.adjusted(half, half, -half, -half)));
    painter.restore();
}

DecoratedBox::DecoratedBox(
    QWidget* child, const BoxDecoration& decoration, const QMargins& padding, const QMargins& margin, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_decoration(decoration)
    , m_padding(padding)
    , m_margin(margin)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin + padding);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    if (!decoration.boxShadow.isEmpty()) {
        // Shadows of a box with even corners; the cards of the design have nothing else.
        auto* effect = new BoxShadowEffect(decoration.boxShadow, decoration.borderRadius.topLeft, this);
        effect->setBoxMargins(margin);
        setGraphicsEffect(effect);
    }
}

// Draws nothing here. An override runs before the fill, so its work shows through a translucent
// colour.
void DecoratedBox::paintBackdrop(QPainter&, const QPainterPath&)
{
}

void DecoratedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(boxRect());
    const QPainterPath shape = m_decoration.borderRadius.path(box);
    paintBackdrop(painter, shape);
    painter.fillPath(shape, m_decoration.color);
    if (m_decoration.borderWidth > 0.0 && m_decoration.borderColor.alpha() > 0)
        m_decoration.borderRadius.strokeInside(painter, box, QPen(m_decoration.borderColor, m_decoration.borderWidth));
}
