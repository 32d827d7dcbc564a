/*
 * Builds each glyph as one filled outline in 24-unit coordinates and scales it onto the caller's
 * rect. The strokes are turned into areas and united before painting, so a translucent colour
 * covers a crossing once. The path is built anew on every paint.
 */
#include "app/features/profile/me/me_glyphs.h"

#include "packages/design_system/foundation/icon_paths.h"

#include <QPainter>

#include <algorithm>

namespace {

using IconPaths::polyline;
using IconPaths::stroked;

QPainterPath meGlyphPath(MeGlyphs::Glyph glyph)
{
    switch (glyph) {
    case MeGlyphs::Glyph::logout:
        // An open door frame and the arrow leaving through it.
        return stroked(polyline({ { 11.0, 4.0 }, { 5.0, 4.0 }, { 5.0, 20.0 }, { 11.0, 20.0 } }), 2.0)
            .united(stroked(polyline({ { 10.0, 12.0 }, { 20.0, 12.0 } }), 2.0))
            .united(stroked(polyline({ { 16.0, 8.0 }, { 20.0, 12.0 }, { 16.0, 16.0 } }), 2.0));
    case MeGlyphs::Glyph::edit: {
        QPainterPath pencil = polyline({ { 4.0, 20.0 }, { 4.5, 16.0 }, { 15.5, 5.0 }, { 19.0, 8.5 }, { 8.0, 19.5 } });
        pencil.closeSubpath();
        return stroked(pencil, 1.8, Qt::SquareCap, Qt::MiterJoin)
            .united(stroked(polyline({ { 13.0, 7.5 }, { 16.5, 11.0 } }), 1.8));
    }
    case MeGlyphs::Glyph::history: {
        // A clock face open on the left, with the arrow that turns it back.
        QPainterPath arc;
        // Degrees run counter-clockwise from three o'clock: the arc starts at 200, just below nine
        // o'clock, and sweeps 320 clockwise to 240, leaving 40 degrees open at the lower left.
        // Without arcMoveTo() a line from the origin would join the arc.
        arc.arcMoveTo(QRectF(4.0, 4.0, 16.0, 16.0), 200.0);
        arc.arcTo(QRectF(4.0, 4.0, 16.0, 16.0), 200.0, -320.0);
        return stroked(arc, 2.0)
            .united(stroked(polyline({ { 2.5, 10.0 }, { 4.6, 14.3 }, { 7.6, 10.8 } }), 2.0))
            .united(stroked(polyline({ { 12.0, 8.0 }, { 12.0, 12.5 }, { 15.0, 14.5 } }), 2.0));
    }
    }
    return {};
}

} // namespace

void MeGlyphs::paint(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color)
{
    const double side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves before scaling, so the offset is in the caller's units: a rect 30 by 20 gives side 20,
    // set in 5 from the left.
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24.0, side / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(meGlyphPath(glyph));
    painter.restore();
}
