/*
 * Draws the conversation screens' icons as vector shapes on a 24 by 24 grid, so one set of
 * coordinates serves any icon size. paintDmGlyph() maps the grid onto the target rectangle, then
 * each case builds its paths and hands them to dmStroke() or dmFill(). These two set both pen and
 * brush on every call, so the parts of a glyph can be drawn in any mix. Shapes used by several
 * glyphs, such as the handset or the star, have their own builders that return a path without
 * colour or width.
 */
#include "app/features/social/dm_glyphs.h"

#include "packages/design_system/foundation/icon_paths.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace {

QPainterPath dmPhone()
{
    QPainterPath path;
    path.moveTo(6.6, 3.5);
    path.lineTo(9.2, 3.5);
    path.lineTo(10.4, 7.6);
    path.lineTo(8.4, 9.4);
    path.cubicTo(9.6, 12.0, 12.0, 14.4, 14.6, 15.6);
    path.lineTo(16.4, 13.6);
    path.lineTo(20.5, 14.8);
    path.lineTo(20.5, 17.4);
    path.cubicTo(20.5, 19.2, 19.2, 20.5, 17.4, 20.5);
    path.cubicTo(9.6, 20.0, 4.0, 14.4, 3.5, 6.6);
    // Ends on the starting point, so the outline is closed for the filled phones and for the
    // stroked one alike.
    path.cubicTo(3.5, 4.8, 4.8, 3.5, 6.6, 3.5);
    path.closeSubpath();
    return path;
}

QPainterPath dmVideocam()
{
    QPainterPath path = IconPaths::rounded(QRectF(2.5, 6.5, 13.0, 11.0), 2.0);
    // The lens starts at x 15.5, the right edge of the body (2.5 + 13), so the two parts touch
    // without a gap.
    path.addPolygon(QPolygonF({ { 15.5, 10.5 }, { 21.5, 7.0 }, { 21.5, 17.0 }, { 15.5, 13.5 } }));
    path.closeSubpath();
    return path;
}

QPainterPath dmStar()
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting straight up because y grows downwards. Even points
        // are tips and odd ones the notches between them.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 == 0 ? 9.5 : 4.2;
        // The centre is at 12.8 because a five-pointed star reaches further up than down: the top
        // tip lands at 3.3 and the lower ones near 20.5, which puts the whole shape about the
        // middle of the grid.
        points << QPointF(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
    }
    QPainterPath path;
    path.addPolygon(points);
    // Adds the edge from the tenth point back to the first, which the stroked star would otherwise
    // lack.
    path.closeSubpath();
    return path;
}

QPainterPath dmMagnifier()
{
    QPainterPath path = IconPaths::circle({ 10, 10 }, 6);
    // The rim meets the diagonal at about 14.24, so the handle starts right at the ring. Being an
    // open line, it shows only when the path is stroked.
    path.addPath(IconPaths::polyline({ { 14.5, 14.5 }, { 20, 20 } }));
    return path;
}

// Outline paths are stroked; the rest are filled.
void dmStroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width = 2.0)
{
    // The width is in grid units and scales with the painter: 2.0 in a 20 pixel icon comes out at
    // about 1.67 pixels.
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without this a stroke after a fill would reuse its brush; the smile's mouth, drawn after the
    // eyes, would be filled in.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void dmFill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    // The reverse case: a pen left from an earlier stroke would outline the shape and make it
    // thicker, as with the triangle inside playCircle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

// Head and shoulders, left of the middle, room for a sign on the right.
void dmPersonOutline(QPainter& painter, const QColor& color)
{
    // The figure ends at x 16, and the plus and minus signs start at 17.
    dmStroke(painter, IconPaths::circle({ 9.5, 8 }, 3.5), color, 1.7);
    QPainterPath body;
    body.moveTo(3, 20);
    body.cubicTo(3, 15.5, 6, 13.5, 9.5, 13.5);
    body.cubicTo(13, 13.5, 16, 15.5, 16, 20);
    dmStroke(painter, body, color, 1.7);
}

} // namespace

void paintDmGlyph(QPainter& painter, const QRectF& rect, DmGlyph glyph, const QColor& color)
{
    // Callers go on drawing with the same painter, so the transform, pen and brush set here must
    // not leak out. Each case therefore leaves by break, never by return, to reach the restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move has to come before the scaling, or the offset would be scaled as well. For a 20 by
    // 20 rectangle at (160, 10), grid point (12, 12) lands on (170, 20).
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    switch (glyph) {
    case DmGlyph::search:
        dmStroke(painter, dmMagnifier(), color);
        break;
    case DmGlyph::searchOff:
        dmStroke(painter, dmMagnifier(), color);
        dmStroke(painter, IconPaths::polyline({ { 3, 3 }, { 21, 21 } }), color);
        break;
    case DmGlyph::send: {
        QPainterPath path;
        // The last three points cut a narrow notch from the left edge to x 15, the fold of the
        // paper plane.
        path.addPolygon(QPolygonF({ { 3, 20.5 }, { 21.5, 12 }, { 3, 3.5 }, { 3, 10 }, { 15, 12 }, { 3, 14 } }));
        path.closeSubpath();
        dmFill(painter, path, color);
        break;
    }
    case DmGlyph::addCircle:
        dmStroke(painter, IconPaths::circle({ 12, 12 }, 9), color);
        dmStroke(painter, IconPaths::polyline({ { 12, 7.5 }, { 12, 16.5 } }), color);
        dmStroke(painter, IconPaths::polyline({ { 7.5, 12 }, { 16.5, 12 } }), color);
        break;
    case DmGlyph::pencil: {
        QPainterPath path;
        path.addPolygon(QPolygonF({ { 4, 20 }, { 4.6, 16.4 }, { 15.6, 5.4 }, { 18.6, 8.4 }, { 7.6, 19.4 } }));
        path.closeSubpath();
        dmStroke(painter, path, color, 1.8);
        // Both ends lie on the long edges of the shaft, so the line closes off the pencil's upper
        // end.
        dmStroke(painter, IconPaths::polyline({ { 13.6, 7.4 }, { 16.6, 10.4 } }), color, 1.8);
        break;
    }
    case DmGlyph::phone:
        dmFill(painter, dmPhone(), color);
        break;
    case DmGlyph::phoneMissed:
        dmFill(painter, dmPhone(), color);
        dmStroke(painter, IconPaths::polyline({ { 14, 3.5 }, { 17, 6.5 }, { 21, 2.5 } }), color, 1.8);
        break;
    case DmGlyph::videocam:
        dmFill(painter, dmVideocam(), color);
        break;
    case DmGlyph::videocamOff:
        // Stroked rather than filled: a slash of the same colour would disappear across a solid
        // body.
        dmStroke(painter, dmVideocam(), color, 1.6);
        dmStroke(painter, IconPaths::polyline({ { 3, 3 }, { 21, 21 } }), color);
        break;
    case DmGlyph::playCircle: {
        dmStroke(painter, IconPaths::circle({ 12, 12 }, 9), color);
        QPainterPath play;
        play.addPolygon(QPolygonF({ { 10, 8 }, { 16, 12 }, { 10, 16 } }));
        play.closeSubpath();
        dmFill(painter, play, color);
        break;
    }
    case DmGlyph::celebration: {
        // A party popper: the cone and three streamers.
        QPainterPath cone;
        cone.addPolygon(QPolygonF({ { 3, 21 }, { 8, 8 }, { 16, 16 } }));
        cone.closeSubpath();
        dmStroke(painter, cone, color, 1.8);
        dmStroke(painter, IconPaths::polyline({ { 13, 4 }, { 12.5, 6.5 } }), color, 1.8);
        dmStroke(painter, IconPaths::polyline({ { 20, 11 }, { 17.5, 11.5 } }), color, 1.8);
        dmStroke(painter, IconPaths::polyline({ { 15, 9 }, { 19, 5 } }), color, 1.8);
        break;
    }
    case DmGlyph::arrowOut:
        dmStroke(painter, IconPaths::polyline({ { 6, 18 }, { 18, 6 } }), color);
        dmStroke(painter, IconPaths::polyline({ { 9, 6 }, { 18, 6 }, { 18, 15 } }), color);
        break;
    case DmGlyph::arrowIn:
        dmStroke(painter, IconPaths::polyline({ { 18, 6 }, { 6, 18 } }), color);
        dmStroke(painter, IconPaths::polyline({ { 6, 9 }, { 6, 18 }, { 15, 18 } }), color);
        break;
    case DmGlyph::chatBubble: {
        QPainterPath bubble = IconPaths::rounded(QRectF(3, 3.5, 18, 13.5), 3);
        // The tail starts at 16.5, half a unit inside the bubble, whose bottom edge is at 17. That
        // overlap lets simplified() merge the two into one outline, with no line across the tail's
        // root.
        bubble.addPolygon(QPolygonF({ { 7, 16.5 }, { 7, 21 }, { 12, 16.5 } }));
        dmStroke(painter, bubble.simplified(), color, 1.8);
        break;
    }
    case DmGlyph::smile:
        dmStroke(painter, IconPaths::circle({ 12, 12 }, 9), color, 1.8);
        dmFill(painter, IconPaths::circle({ 9, 10 }, 1.2), color);
        dmFill(painter, IconPaths::circle({ 15, 10 }, 1.2), color);
        {
            // The braces keep this local out of the later cases; C++ does not allow a jump to a
            // case label past an initialised variable in the same scope.
            QPainterPath mouth;
            mouth.moveTo(8, 14);
            // The control point at y 18 is not on the curve; the mouth's lowest point is at 16.
            mouth.quadTo(12, 18, 16, 14);
            dmStroke(painter, mouth, color, 1.8);
        }
        break;
    case DmGlyph::camera: {
        QPainterPath body = IconPaths::rounded(QRectF(2.5, 6.5, 19, 13.5), 2.5);
        // Reaches from 4 to 7 and so overlaps the body, which starts at 6.5; simplified() then
        // drops the edges between them.
        body.addRect(QRectF(8, 4, 8, 3));
        dmStroke(painter, body.simplified(), color, 1.6);
        dmStroke(painter, IconPaths::circle({ 12, 13 }, 3.5), color, 1.6);
        break;
    }
    case DmGlyph::phoneOutline:
        dmStroke(painter, dmPhone(), color, 1.7);
        break;
    case DmGlyph::videocamOutline:
        dmStroke(painter, dmVideocam(), color, 1.7);
        break;
    case DmGlyph::moreVert:
        for (const double y : { 5.5, 12.0, 18.5 })
            dmFill(painter, IconPaths::circle({ 12, y }, 2.0), color);
        break;
    case DmGlyph::personRemove: {
        dmPersonOutline(painter, color);
        dmStroke(painter, IconPaths::polyline({ { 17, 10 }, { 22, 10 } }), color, 1.8);
        break;
    }
    case DmGlyph::personAdd: {
        dmPersonOutline(painter, color);
        dmStroke(painter, IconPaths::polyline({ { 17, 10 }, { 22, 10 } }), color, 1.8);
        // Crosses the horizontal bar at its middle, (19.5, 10), turning the minus into a plus.
        dmStroke(painter, IconPaths::polyline({ { 19.5, 7.5 }, { 19.5, 12.5 } }), color, 1.8);
        break;
    }
    case DmGlyph::flag: {
        dmStroke(painter, IconPaths::polyline({ { 5, 21 }, { 5, 3.5 } }), color, 1.8);
        QPainterPath cloth;
        cloth.moveTo(5, 4);
        cloth.cubicTo(9, 2, 12, 6.5, 19, 4.5);
        cloth.lineTo(19, 13);
        // Ends on the pole at x 5 and stays open, as the pole already draws that side.
        cloth.cubicTo(12, 15, 9, 10.5, 5, 12.5);
        dmStroke(painter, cloth, color, 1.7);
        break;
    }
    case DmGlyph::blockSign:
        dmStroke(painter, IconPaths::circle({ 12, 12 }, 8.5), color, 1.8);
        // The ends are about 8.49 from the centre, so the bar meets the ring of radius 8.5 without
        // crossing it.
        dmStroke(painter, IconPaths::polyline({ { 6, 6 }, { 18, 18 } }), color, 1.8);
        break;
    case DmGlyph::starOutline:
        dmStroke(painter, dmStar(), color, 1.6);
        break;
    case DmGlyph::star:
        dmFill(painter, dmStar(), color);
        break;
    case DmGlyph::link: {
        QTransform turn;
        // Points go through these steps from last to first: the grid's centre moves to the origin,
        // the shape turns, then it moves back. Without the two moves it would swing around the
        // corner of the grid.
        turn.translate(12, 12);
        turn.rotate(-45);
        turn.translate(-12, -12);
        dmStroke(painter, turn.map(IconPaths::rounded(QRectF(2.5, 9, 10, 6), 3)), color, 1.7);
        // The two pills overlap by one unit, from 11.5 to 12.5. They are drawn separately so that
        // both outlines stay visible there, like links of a chain.
        dmStroke(painter, turn.map(IconPaths::rounded(QRectF(11.5, 9, 10, 6), 3)), color, 1.7);
        break;
    }
    }
    painter.restore();
}
