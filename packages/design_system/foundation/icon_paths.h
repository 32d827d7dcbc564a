#pragma once

#include <QPainterPath>
#include <QPainterPathStroker>

#include <initializer_list>

// The shapes every drawn icon is made of, on its 24-unit grid.
namespace IconPaths {

inline QPainterPath stroked(
    const QPainterPath& path, double width, Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(path).simplified();
}

inline QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

inline QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

inline QPainterPath ring(QPointF centre, double radius, double width)
{
    return circle(centre, radius + width / 2).subtracted(circle(centre, radius - width / 2));
}

inline QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace IconPaths
