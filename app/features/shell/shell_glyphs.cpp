/*
 * Builds the icons as paths in a fixed 24-unit space and lets the painter's transform fit them to
 * the caller's rectangle. The caller's painter state is saved first and restored last.
 */
#include "app/features/shell/shell_glyphs.h"

#include "packages/design_system/foundation/icon_paths.h"

#include <QPainter>

namespace {

// A four-pointed star centred at c, r from its centre to each point.
QPainterPath shellStar(QPointF c, double r)
{
    // Control points this near the centre pull the sides inward: r = 8 puts them 2.24 away on each
    // axis.
    const double waist = r * 0.28;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + waist, c.y() - waist, c.x() + r, c.y());
    path.quadTo(c.x() + waist, c.y() + waist, c.x(), c.y() + r);
    path.quadTo(c.x() - waist, c.y() + waist, c.x() - r, c.y());
    path.quadTo(c.x() - waist, c.y() - waist, c.x(), c.y() - r);
    path.closeSubpath();
    return path;
}

QPainterPath shellSparkle()
{
    // The large star spans 2 to 18 across and 5 to 21 down, which leaves the right-hand corners
    // for the small ones.
    QPainterPath path = shellStar({ 10, 13 }, 8);
    path.addPath(shellStar({ 18.5, 5.5 }, 3.5));
    path.addPath(shellStar({ 19, 18.5 }, 2.5));
    return path;
}

} // namespace

void paintShellGlyph(QPainter& painter, const QRectF& rect, ShellGlyph glyph, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Pen widths scale too: in a 48-pixel square the 1.6 outline is 3.2 pixels wide.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    switch (glyph) {
    case ShellGlyph::sparkle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shellSparkle());
        break;
    case ShellGlyph::sparkleOutline:
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shellSparkle());
        break;
    case ShellGlyph::menu:
        painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
        for (double y : { 6.5, 12.0, 17.5 })
            painter.drawLine(QPointF(3.5, y), QPointF(20.5, y));
        break;
    }
    painter.restore();
}
