/*
 * Draws one of the media marks in a single colour. Shapes are laid out in 24-unit coordinates and
 * the painter's transform maps them onto the target rectangle, so the cases never deal with the
 * real size. Solid marks are filled paths, outlined ones use a 2-unit pen with round caps. The
 * painter is saved first and restored last, so the caller's transform, pen and brush survive.
 */
#include "app/features/social/media/dm_media_glyphs.h"

#include <QPainter>
#include <QPainterPath>

void paintDmMediaGlyph(QPainter& painter, const QRectF& rect, DmMediaGlyph glyph, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Width and height scale separately, so a rect that is not square stretches the mark. Strokes
    // scale too: in a 48 by 48 rect the 2-unit pen draws 4 units wide.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    QPainterPath path;
    switch (glyph) {
    case DmMediaGlyph::play:
        path.moveTo(8, 5);
        path.lineTo(19, 12);
        path.lineTo(8, 19);
        path.closeSubpath();
        painter.fillPath(path, color);
        break;
    case DmMediaGlyph::pause:
        path.addRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
        path.addRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
        painter.fillPath(path, color);
        break;
    case DmMediaGlyph::photoLibrary: {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(7, 3, 14, 14), 2, 2);
        painter.drawPolyline(QPolygonF({ QPointF(3, 7), QPointF(3, 21), QPointF(17, 21) }));
        QPainterPath hills;
        hills.moveTo(9, 15);
        hills.lineTo(12.5, 10.5);
        hills.lineTo(15, 13.5);
        hills.lineTo(16.5, 12);
        hills.lineTo(19, 15);
        hills.closeSubpath();
        // fillPath ignores the pen set above, so the hills get no outline and keep their exact
        // size.
        painter.fillPath(hills, color);
        break;
    }
    case DmMediaGlyph::brokenImage: {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({ QPointF(21, 11), QPointF(21, 5), QPointF(19, 3), QPointF(5, 3), QPointF(3, 5),
            QPointF(3, 13), QPointF(7, 9), QPointF(11, 13), QPointF(15, 9), QPointF(21, 15) }));
        painter.drawPolyline(QPolygonF(
            { QPointF(3, 17), QPointF(3, 19), QPointF(5, 21), QPointF(19, 21), QPointF(21, 19), QPointF(21, 19) }));
        painter.drawLine(QPointF(3, 17), QPointF(7, 13));
        painter.drawLine(QPointF(7, 13), QPointF(11, 17));
        break;
    }
    }
    painter.restore();
}
