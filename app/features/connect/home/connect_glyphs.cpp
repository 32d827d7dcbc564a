/*
 * Draws line icons from coordinates fixed on a 24 by 24 grid. paintConnectGlyph maps that grid
 * onto the target rectangle and then sends the parts of the chosen icon through connectStroke,
 * which gives them all round ends and no fill. A new icon needs a case in the switch, with its
 * coordinates on the same grid.
 */
#include "app/features/connect/home/connect_glyphs.h"

#include "packages/design_system/foundation/icon_paths.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The width is in grid units and scales with the icon: 2.0 becomes 3 pixels in a rectangle of 36
// by 36.
void connectStroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width = 2.0)
{
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

void paintConnectGlyph(QPainter& painter, const QRectF& rect, ConnectGlyph glyph, const QColor& color)
{
    // Paired with the restore at the end, so the caller gets its own transform, pen and brush
    // back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // The two directions scale separately, so a rectangle that is not square stretches the icon.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    switch (glyph) {
    case ConnectGlyph::tune:
        // Each pair is the height of a line and the place of the knob along it.
        for (const auto& [y, knob] : { std::pair { 6.0, 15.0 }, { 12.0, 8.0 }, { 18.0, 13.0 } }) {
            connectStroke(painter, IconPaths::polyline({ { 3, y }, { 21, y } }), color);
            connectStroke(painter, IconPaths::polyline({ { knob, y - 2.5 }, { knob, y + 2.5 } }), color, 2.4);
        }
        break;
    case ConnectGlyph::history: {
        QPainterPath arc;
        // Without this move, arcTo would draw a line from the origin to the start of the arc.
        arc.arcMoveTo(QRectF(4, 4, 16, 16), 200);
        // Qt counts angles counterclockwise from three o'clock, so the negative sweep runs
        // clockwise. It leaves a gap of 40 degrees at the lower left, and the arc begins near
        // (4.5, 14.7), next to the tip of the arrowhead.
        arc.arcTo(QRectF(4, 4, 16, 16), 200, -320);
        connectStroke(painter, arc, color);
        connectStroke(painter, IconPaths::polyline({ { 2.5, 10 }, { 4.5, 13 }, { 7.5, 11 } }), color);
        connectStroke(painter, IconPaths::polyline({ { 12, 8 }, { 12, 12.5 }, { 15, 14.5 } }), color);
        break;
    }
    case ConnectGlyph::addCircle:
        connectStroke(painter, IconPaths::circle({ 12, 12 }, 9), color);
        connectStroke(painter, IconPaths::polyline({ { 12, 8 }, { 12, 16 } }), color);
        connectStroke(painter, IconPaths::polyline({ { 8, 12 }, { 16, 12 } }), color);
        break;
    case ConnectGlyph::search:
        connectStroke(painter, IconPaths::circle({ 10, 10 }, 6), color);
        connectStroke(painter, IconPaths::polyline({ { 14.5, 14.5 }, { 20.5, 20.5 } }), color);
        break;
    case ConnectGlyph::locationPin: {
        QPainterPath pin;
        // From the tip at the bottom up the left side, over the top and down the right, mirrored
        // about x = 12.
        pin.moveTo(12, 22);
        pin.cubicTo(7, 16, 5, 12.5, 5, 9.5);
        pin.cubicTo(5, 5.4, 8.1, 2.5, 12, 2.5);
        pin.cubicTo(15.9, 2.5, 19, 5.4, 19, 9.5);
        pin.cubicTo(19, 12.5, 17, 16, 12, 22);
        pin.closeSubpath();
        connectStroke(painter, pin, color);
        connectStroke(painter, IconPaths::circle({ 12, 9.5 }, 2.5), color);
        break;
    }
    case ConnectGlyph::calendar:
        connectStroke(painter, IconPaths::rounded(QRectF(3.5, 5, 17, 15.5), 2.5), color);
        connectStroke(painter, IconPaths::polyline({ { 3.5, 10 }, { 20.5, 10 } }), color);
        connectStroke(painter, IconPaths::polyline({ { 8, 3 }, { 8, 7 } }), color);
        connectStroke(painter, IconPaths::polyline({ { 16, 3 }, { 16, 7 } }), color);
        break;
    case ConnectGlyph::map:
        connectStroke(painter,
            IconPaths::polyline({ { 3, 6 }, { 9, 3.5 }, { 15, 6 }, { 21, 3.5 }, { 21, 18 }, { 15, 20.5 }, { 9, 18 },
                { 3, 20.5 }, { 3, 6 } }),
            color);
        // The folds are thinner than the outline and join its corners.
        connectStroke(painter, IconPaths::polyline({ { 9, 3.5 }, { 9, 18 } }), color, 1.6);
        connectStroke(painter, IconPaths::polyline({ { 15, 6 }, { 15, 20.5 } }), color, 1.6);
        break;
    case ConnectGlyph::heartOutline:
        // Strokes the outline of a shared icon, which fits here as long as its path uses the
        // 24-unit grid too.
        connectStroke(painter, MaterialIcons::path(MaterialIcon::favorite), color);
        break;
    case ConnectGlyph::cross:
        connectStroke(painter, IconPaths::polyline({ { 6, 6 }, { 18, 18 } }), color);
        connectStroke(painter, IconPaths::polyline({ { 18, 6 }, { 6, 18 } }), color);
        break;
    }
    painter.restore();
}
