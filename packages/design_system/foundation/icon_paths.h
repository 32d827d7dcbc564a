/*
 * Builds icon shapes from simple paths. The basic helpers give the geometry; stroked turns a line
 * into the area a pen would cover, so the finished icon can be drawn by filling it.
 */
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
    // The raw outline can overlap itself; simplified() merges the overlaps, so the area fills the
    // same under either fill rule.
    return stroker.createStroke(path).simplified();
}

// Leaves the path open; camera closes its body itself.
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

inline QPainterPath ellipse(QPointF centre, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

inline QPainterPath ring(QPointF centre, double radius, double width)
{
    // radius is the middle of the band: 8 with width 2 leaves the area between 7 and 9.
    return circle(centre, radius + width / 2).subtracted(circle(centre, radius - width / 2));
}

inline QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A camera body with its lens, outlined with strokes of the given width.
inline QPainterPath camera(double stroke)
{
    QPainterPath body
        = polyline({ { 3, 8 }, { 3, 19 }, { 21, 19 }, { 21, 8 }, { 16.5, 8 }, { 15, 5.5 }, { 9, 5.5 }, { 7.5, 8 } });
    // Joins (7.5, 8) back to (3, 8); otherwise that piece of the top edge would get no stroke.
    body.closeSubpath();
    return stroked(body, stroke).united(stroked(circle({ 12, 13 }, 3.6), stroke));
}

} // namespace IconPaths
