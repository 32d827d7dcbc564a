/*
 * Draws each party icon as stroked outlines in a 24-unit square that the painter's transform
 * stretches to the wanted rectangle. paintPartyGlyph() sets up that transform, builds the paths
 * for the chosen glyph and hands them to strokeGlyphPath(). Coordinates and line widths are
 * therefore grid units, not pixels.
 */
#include "app/features/connect/party_glyphs.h"

#include "packages/design_system/foundation/icon_paths.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPainterPath partyMic()
{
    QPainterPath path = IconPaths::rounded(QRectF(9.0, 3.0, 6.0, 11.0), 3.0);
    QPainterPath cup;
    cup.moveTo(5.5, 11.0);
    // The control points at y = 19 pull the curve down only to y = 17 in the middle, which is
    // where the stem begins.
    cup.cubicTo(5.5, 19.0, 18.5, 19.0, 18.5, 11.0);
    path.addPath(cup);
    path.addPath(IconPaths::polyline({ { 12, 17 }, { 12, 21 } }));
    return path;
}

} // namespace

void strokeGlyphPath(QPainter& painter, const QPainterPath& path, const QColor& color, double width)
{
    // The pen scales with the painter: a width of 2 on the grid becomes 4 pixels in a 48-pixel
    // rectangle.
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

QPainterPath glyphPerson(double x, double scale)
{
    // The scale changes only the head's radius and the shoulders' width. The head's centre stays
    // at y = 8 and the shoulders end at y = 20, so people of different scales stand on one line.
    QPainterPath path = IconPaths::circle({ x, 8.0 }, 3.5 * scale);
    QPainterPath body;
    body.moveTo(x - 6.5 * scale, 20.0);
    body.cubicTo(x - 6.5 * scale, 15.0, x + 6.5 * scale, 15.0, x + 6.5 * scale, 20.0);
    path.addPath(body);
    return path;
}

void paintPartyGlyph(QPainter& painter, const QRectF& rect, PartyGlyph glyph, const QColor& color)
{
    // The transform, pen and brush set below must not leak into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    switch (glyph) {
    case PartyGlyph::micOff:
        strokeGlyphPath(painter, partyMic(), color);
        strokeGlyphPath(painter, IconPaths::polyline({ { 4, 3 }, { 20, 21 } }), color);
        break;
    case PartyGlyph::personAdd:
        strokeGlyphPath(painter, glyphPerson(9.5, 1.0), color);
        strokeGlyphPath(painter, IconPaths::polyline({ { 19, 7 }, { 19, 13 } }), color);
        strokeGlyphPath(painter, IconPaths::polyline({ { 16, 10 }, { 22, 10 } }), color);
        break;
    case PartyGlyph::groupAdd:
        strokeGlyphPath(painter, glyphPerson(8.0, 0.9), color);
        // The second person is smaller and thinner, so it reads as standing behind the first.
        strokeGlyphPath(painter, glyphPerson(15.0, 0.8), color, 1.6);
        strokeGlyphPath(painter, IconPaths::polyline({ { 20.5, 3 }, { 20.5, 8 } }), color);
        strokeGlyphPath(painter, IconPaths::polyline({ { 18, 5.5 }, { 23, 5.5 } }), color);
        break;
    case PartyGlyph::link: {
        QPainterPath path = IconPaths::rounded(QRectF(2.5, 8.5, 10.0, 7.0), 3.5);
        path.addPath(IconPaths::rounded(QRectF(11.5, 8.5, 10.0, 7.0), 3.5));
        // Rotation turns about the origin, so the grid's centre is moved there and back; otherwise
        // the tilted links would swing out of the square.
        painter.translate(12, 12);
        painter.rotate(-45);
        painter.translate(-12, -12);
        strokeGlyphPath(painter, path, color);
        break;
    }
    case PartyGlyph::share: {
        QPainterPath path = IconPaths::circle({ 18, 5 }, 2.5);
        path.addPath(IconPaths::circle({ 6, 12 }, 2.5));
        path.addPath(IconPaths::circle({ 18, 19 }, 2.5));
        path.addPath(IconPaths::polyline({ { 8.2, 10.8 }, { 15.8, 6.2 } }));
        path.addPath(IconPaths::polyline({ { 8.2, 13.2 }, { 15.8, 17.8 } }));
        strokeGlyphPath(painter, path, color);
        break;
    }
    case PartyGlyph::search: {
        QPainterPath path = IconPaths::circle({ 10, 10 }, 6);
        // The handle starts just outside the lens, whose edge crosses the diagonal at about 14.24.
        path.addPath(IconPaths::polyline({ { 14.5, 14.5 }, { 20, 20 } }));
        strokeGlyphPath(painter, path, color);
        break;
    }
    case PartyGlyph::add:
        strokeGlyphPath(painter, IconPaths::polyline({ { 12, 5 }, { 12, 19 } }), color);
        strokeGlyphPath(painter, IconPaths::polyline({ { 5, 12 }, { 19, 12 } }), color);
        break;
    }
    painter.restore();
}
