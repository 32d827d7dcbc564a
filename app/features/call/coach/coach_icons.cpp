/*
 * Draws the coach's icons in a given colour. Some are handed to the app's existing icon sets, and
 * the rest are built here as filled paths on a 24-unit grid and mapped onto the target rectangle.
 * An icon added to the enum needs either a forwarding case in paint() or a path in
 * coachIconPath(), otherwise nothing is drawn for it.
 */
#include "app/features/call/coach/coach_icons.h"

#include "app/features/call/views/call_icons.h"
#include "packages/design_system/foundation/icon_paths.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// A four-pointed sparkle with curved sides, centred at c with the given radius.
QPainterPath coachSparkle(QPointF c, double r)
{
    // The control points lie close to the centre, which bends the sides inwards. For the large
    // sparkle r = 7.5 gives k = 1.65, so the first side runs from (10, 6) to (17.5, 13.5) and is
    // pulled towards (11.65, 11.85).
    const double k = r * 0.22;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    path.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    path.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    path.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    path.closeSubpath();
    return path;
}

// Every shape is an area to fill, so lines are turned into outlines with stroked(). Parts are
// joined with united() because a painter path fills by the odd-even rule by default, and overlaps,
// such as the arrow's shaft and head at (12, 4.5), would otherwise be left as holes.
QPainterPath coachIconPath(CoachIcon icon)
{
    switch (icon) {
    case CoachIcon::auto_awesome:
        return coachSparkle({ 10, 13.5 }, 7.5)
            .united(coachSparkle({ 18.5, 5.5 }, 3.5))
            .united(coachSparkle({ 18.5, 18.5 }, 3.0));
    case CoachIcon::lightbulb_outline: {
        QPainterPath bulb;
        bulb.moveTo(9, 16.5);
        bulb.cubicTo(9, 14.5, 5.5, 13, 5.5, 9.5);
        bulb.cubicTo(5.5, 5.9, 8.4, 3, 12, 3);
        bulb.cubicTo(15.6, 3, 18.5, 5.9, 18.5, 9.5);
        bulb.cubicTo(18.5, 13, 15, 14.5, 15, 16.5);
        bulb.closeSubpath();
        return IconPaths::stroked(bulb, 1.9)
            .united(IconPaths::stroked(IconPaths::polyline({ { 9.5, 19.5 }, { 14.5, 19.5 } }), 1.9))
            .united(IconPaths::stroked(IconPaths::polyline({ { 10.5, 22 }, { 13.5, 22 } }), 1.9));
    }
    case CoachIcon::arrow_upward:
        return IconPaths::stroked(IconPaths::polyline({ { 12, 20 }, { 12, 4.5 } }), 2.0)
            .united(IconPaths::stroked(IconPaths::polyline({ { 5.5, 11 }, { 12, 4.5 }, { 18.5, 11 } }), 2.0));
    default:
        return {};
    }
}

} // namespace

void CoachIcons::paint(QPainter& painter, const QRectF& rect, CoachIcon icon, const QColor& color)
{
    switch (icon) {
    case CoachIcon::favorite:
        MaterialIcons::paint(painter, rect, MaterialIcon::favorite, color);
        return;
    case CoachIcon::star:
        MaterialIcons::paint(painter, rect, MaterialIcon::star_rounded, color);
        return;
    case CoachIcon::chat_bubble_outline:
        CallIcons::paint(painter, rect, CallIcon::chat_bubble_outline, color);
        return;
    default:
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Points are scaled first and then moved, although the calls read the other way round. For a
    // 16-unit square at (10, 20) the grid's centre (12, 12) becomes (8, 8) and lands on (18, 28).
    QTransform transform;
    transform.translate(rect.x(), rect.y());
    transform.scale(rect.width() / 24.0, rect.height() / 24.0);
    painter.drawPath(transform.map(coachIconPath(icon)));
    painter.restore();
}
