/*
 * Draws one icon per call by scaling the painter so that the target rectangle becomes a 24 by 24
 * box, then building paths in those units. Line icons gather their parts in one path and hand it
 * to strokeGlyphPath; solid parts, such as the pin and the dots, are filled directly with the pen
 * off. The painter's state is saved first and restored last, so the caller's transform, pen and
 * brush survive. The switch has no default, so a new glyph without a case paints nothing.
 */
#include "app/features/connect/map/map_glyphs.h"

#include "app/features/connect/party_glyphs.h"
#include "packages/design_system/foundation/icon_paths.h"

#include <QPainter>
#include <QPainterPath>

void paintMapGlyph(QPainter& painter, const QRectF& rect, MapGlyph glyph, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Stroke widths scale too: in a 48-pixel square a width of 1.8 comes out as 3.6 pixels. A
    // rectangle that is not square stretches the icon.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    switch (glyph) {
    case MapGlyph::pin: {
        // A filled drop whose tip is the bottom centre.
        QPainterPath drop;
        // The outline runs from the tip up the left side, over the top at y = 1 and back down the
        // right, mirrored about x = 12.
        drop.moveTo(12, 23);
        drop.cubicTo(7, 16.5, 4, 13, 4, 9);
        drop.cubicTo(4, 4.5, 7.5, 1, 12, 1);
        drop.cubicTo(16.5, 1, 20, 4.5, 20, 9);
        drop.cubicTo(20, 13, 17, 16.5, 12, 23);
        drop.closeSubpath();
        drop.addPath(IconPaths::circle({ 12, 9 }, 3.2));
        // Odd-even filling makes the inner circle a hole whichever way it winds, so what lies
        // beneath shows through the pin.
        drop.setFillRule(Qt::OddEvenFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(drop);
        break;
    }
    case MapGlyph::myLocation: {
        // The ring spans 5 to 19 on both axes, so the four ticks begin on its edge and point
        // outwards.
        QPainterPath path = IconPaths::circle({ 12, 12 }, 7);
        path.addPath(IconPaths::polyline({ { 12, 1.5 }, { 12, 5 } }));
        path.addPath(IconPaths::polyline({ { 12, 19 }, { 12, 22.5 } }));
        path.addPath(IconPaths::polyline({ { 1.5, 12 }, { 5, 12 } }));
        path.addPath(IconPaths::polyline({ { 19, 12 }, { 22.5, 12 } }));
        strokeGlyphPath(painter, path, color);
        // Without a pen the dot keeps its radius of 3; an outline would widen it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case MapGlyph::church: {
        QPainterPath path = IconPaths::polyline({ { 12, 1.5 }, { 12, 6.5 } });
        path.addPath(IconPaths::polyline({ { 9.5, 3.5 }, { 14.5, 3.5 } }));
        path.addPath(IconPaths::polyline({ { 6, 21.5 }, { 6, 11 }, { 12, 6.5 }, { 18, 11 }, { 18, 21.5 } }));
        path.addPath(IconPaths::polyline({ { 2.5, 21.5 }, { 2.5, 15 }, { 6, 13 } }));
        path.addPath(IconPaths::polyline({ { 21.5, 21.5 }, { 21.5, 15 }, { 18, 13 } }));
        path.addPath(IconPaths::polyline({ { 1.5, 21.5 }, { 22.5, 21.5 } }));
        // The door's path stays open at the bottom, where the ground line at 21.5 closes it.
        QPainterPath door;
        door.moveTo(10, 21.5);
        door.lineTo(10, 17);
        door.cubicTo(10, 14.5, 14, 14.5, 14, 17);
        door.lineTo(14, 21.5);
        path.addPath(door);
        strokeGlyphPath(painter, path, color, 1.8);
        break;
    }
    case MapGlyph::searchOff: {
        QPainterPath path = IconPaths::circle({ 10, 10 }, 6);
        path.addPath(IconPaths::polyline({ { 14.5, 14.5 }, { 20.5, 20.5 } }));
        // The cross reaches about 3.5 units from the lens's centre at (10, 10), well inside its
        // radius of 6.
        path.addPath(IconPaths::polyline({ { 7.5, 7.5 }, { 12.5, 12.5 } }));
        path.addPath(IconPaths::polyline({ { 12.5, 7.5 }, { 7.5, 12.5 } }));
        strokeGlyphPath(painter, path, color);
        break;
    }
    case MapGlyph::group:
        strokeGlyphPath(painter, glyphPerson(8.5, 0.9), color);
        // A separate stroke, because one path can have just one width and this figure takes a
        // thinner 1.6.
        strokeGlyphPath(painter, glyphPerson(16.5, 0.75), color, 1.6);
        break;
    case MapGlyph::help: {
        QPainterPath path = IconPaths::circle({ 12, 12 }, 9.5);
        QPainterPath hook;
        hook.moveTo(9.3, 9.5);
        hook.cubicTo(9.3, 6.2, 14.7, 6.2, 14.7, 9.5);
        hook.cubicTo(14.7, 11.5, 12, 11.8, 12, 14);
        path.addPath(hook);
        strokeGlyphPath(painter, path, color);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot's top is at 16.1, which leaves a gap of 2.1 below the hook's end at 14.
        painter.drawEllipse(QPointF(12, 17.3), 1.2, 1.2);
        break;
    }
    case MapGlyph::videoCall: {
        QPainterPath path = IconPaths::rounded(QRectF(2.5, 6.5, 13, 11), 2);
        path.addPath(IconPaths::polyline({ { 15.5, 10.5 }, { 21.5, 7 }, { 21.5, 17 }, { 15.5, 13.5 } }));
        // The plus is centred on (9, 12), the middle of the camera's body.
        path.addPath(IconPaths::polyline({ { 9, 9.5 }, { 9, 14.5 } }));
        path.addPath(IconPaths::polyline({ { 6.5, 12 }, { 11.5, 12 } }));
        strokeGlyphPath(painter, path, color, 1.8);
        break;
    }
    case MapGlyph::unfoldMore: {
        // The chevrons point away from each other, with tips at 4 and 20; in unfoldLess they point
        // inwards, with tips at 9 and 15.
        QPainterPath path = IconPaths::polyline({ { 7, 9 }, { 12, 4 }, { 17, 9 } });
        path.addPath(IconPaths::polyline({ { 7, 15 }, { 12, 20 }, { 17, 15 } }));
        strokeGlyphPath(painter, path, color);
        break;
    }
    case MapGlyph::unfoldLess: {
        QPainterPath path = IconPaths::polyline({ { 7, 4 }, { 12, 9 }, { 17, 4 } });
        path.addPath(IconPaths::polyline({ { 7, 20 }, { 12, 15 }, { 17, 20 } }));
        strokeGlyphPath(painter, path, color);
        break;
    }
    }
    painter.restore();
}
