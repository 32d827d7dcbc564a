/*
 * Draws small clip icons as vector shapes on a 24-unit grid that is scaled to the target
 * rectangle. paintClipGlyph() does the drawing for any painter, and ClipGlyphView wraps it in a
 * fixed-size square widget.
 */
#include "app/features/history/clip_glyphs.h"

#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPainterPath>

void paintClipGlyph(QPainter& painter, const QRectF& rect, ClipGlyph glyph, const QColor& color)
{
    // The transform, pen, brush and render hint all change below, so the caller's painter state is
    // saved here and restored after the switch. No case may return early.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    // The pen is scaled with the grid: 2 units become 4 px in a 48 px square. Outlined glyphs use
    // it as it is; filled ones switch it off and set a brush.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ClipGlyph::film:
        painter.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        painter.drawLine(QPointF(7, 4), QPointF(7, 20));
        painter.drawLine(QPointF(17, 4), QPointF(17, 20));
        painter.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case ClipGlyph::play: {
        QPainterPath triangle;
        triangle.moveTo(8, 5);
        triangle.lineTo(19, 12);
        triangle.lineTo(8, 19);
        triangle.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(triangle);
        break;
    }
    case ClipGlyph::personAdd:
        painter.drawEllipse(QRectF(5, 4, 8, 8));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half of the ellipse. Its box reaches y = 26, but the arc itself ends
        // at y = 20, inside the grid.
        painter.drawArc(QRectF(2, 14, 14, 12), 0, 180 * 16);
        painter.drawLine(QPointF(19, 7), QPointF(19, 13));
        painter.drawLine(QPointF(16, 10), QPointF(22, 10));
        break;
    case ClipGlyph::hourglass:
        painter.drawLine(QPointF(6, 3), QPointF(18, 3));
        painter.drawLine(QPointF(6, 21), QPointF(18, 21));
        // The two diagonals cross at (12, 12), which forms the waist.
        painter.drawLine(QPointF(7, 3), QPointF(17, 21));
        painter.drawLine(QPointF(17, 3), QPointF(7, 21));
        break;
    case ClipGlyph::sparkle: {
        QPainterPath star;
        star.moveTo(12, 2);
        // The control points lie one unit from the centre, which pulls the sides inwards and
        // leaves four sharp tips.
        star.quadTo(13, 11, 22, 12);
        star.quadTo(13, 13, 12, 22);
        star.quadTo(11, 13, 2, 12);
        star.quadTo(11, 11, 12, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(star);
        break;
    }
    case ClipGlyph::share:
        painter.drawEllipse(QRectF(15, 2.5, 5, 5));
        painter.drawEllipse(QRectF(3.5, 9.5, 5, 5));
        painter.drawEllipse(QRectF(15, 16.5, 5, 5));
        painter.drawLine(QPointF(8.3, 10.8), QPointF(15.2, 6.5));
        painter.drawLine(QPointF(8.3, 13.2), QPointF(15.2, 17.5));
        break;
    case ClipGlyph::heart:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The shared path gets no scaling of its own, so it has to be on the same 24-unit grid.
        painter.drawPath(MaterialIcons::path(MaterialIcon::favorite));
        break;
    case ClipGlyph::heartOutline:
        painter.drawPath(MaterialIcons::path(MaterialIcon::favorite));
        break;
    case ClipGlyph::eye: {
        QPainterPath eye;
        eye.moveTo(1.5, 12);
        // A quadratic curve only goes halfway to its control point: the lids peak at y = 6.5 and
        // 17.5, which leaves room for the pupil from 9 to 15.
        eye.quadTo(12, 1, 22.5, 12);
        eye.quadTo(12, 23, 1.5, 12);
        painter.drawPath(eye);
        painter.drawEllipse(QRectF(9, 9, 6, 6));
        break;
    }
    case ClipGlyph::blockSign:
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        // The ends lie about 8.8 units from the centre, just within the circle's radius of 9.
        painter.drawLine(QPointF(5.8, 18.2), QPointF(18.2, 5.8));
        break;
    }
    painter.restore();
}

ClipGlyphView::ClipGlyphView(ClipGlyph glyph, int size, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
}

void ClipGlyphView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintClipGlyph(p, QRectF(rect()), m_glyph, m_color);
}
