/*
 * Draws the intake pictures as filled vector shapes on a 24 by 24 grid. A glyph is first built as
 * one path, its lines widened into areas and merged with any solid parts, and then scaled into the
 * target rectangle and filled with a single colour. Question icons are translated to glyphs,
 * except for the person, which the Material set draws. The small widget at the end paints one
 * glyph over its whole area.
 */
#include "app/features/intake/intake_icons.h"

#include "packages/design_system/foundation/icon_paths.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// In grid units, so the line grows with the picture: at 48 pixels it is 3.8 pixels wide.
constexpr double kStroke = 1.9;

// Turns a line drawing into the area its stroke covers. The painter fills without a pen, so an
// open line passed on unstroked would not come out as a line.
QPainterPath intakeStroked(const QPainterPath& path, double width = kStroke)
{
    return IconPaths::stroked(path, width);
}

// A four-pointed sparkle around centre.
QPainterPath sparkle(QPointF c, double r)
{
    QPainterPath path;
    // Each side is a curve whose control point is the centre, which pulls it inwards between two
    // tips. For centre (10, 13) and radius 7 the tips are (10, 6), (17, 13), (10, 20) and (3, 13).
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c, QPointF(c.x() + r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + r));
    path.quadTo(c, QPointF(c.x() - r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - r));
    path.closeSubpath();
    return path;
}

// Shapes passed through intakeStroked appear as outlines, and ellipses united without it appear as
// solid dots. The switch has no default, so a value outside the enum gives an empty path and draws
// nothing.
QPainterPath glyphPath(IntakeGlyph glyph)
{
    switch (glyph) {
    case IntakeGlyph::cake:
        return intakeStroked(IconPaths::rounded(QRectF(4, 12, 16, 8), 1.5))
            .united(intakeStroked(IconPaths::polyline({ { 4, 15.5 }, { 8, 14 }, { 12, 15.5 }, { 16, 14 }, { 20, 15.5 } })))
            .united(intakeStroked(IconPaths::polyline({ { 12, 12 }, { 12, 8 } })))
            .united(IconPaths::ellipse({ 12, 5.4 }, 1.3, 1.7));
    case IntakeGlyph::globe:
        return intakeStroked(IconPaths::ellipse({ 12, 12 }, 9, 9))
            .united(intakeStroked(IconPaths::ellipse({ 12, 12 }, 4, 9)))
            .united(intakeStroked(IconPaths::polyline({ { 3, 12 }, { 21, 12 } })));
    case IntakeGlyph::sparkles:
        // The small sparkle takes a thinner line, as the usual width would fill more of its narrow
        // tips.
        return intakeStroked(sparkle({ 10, 13 }, 7)).united(intakeStroked(sparkle({ 18, 5.5 }, 3), 1.6));
    case IntakeGlyph::chatBubble: {
        // The tail is merged with the bubble before stroking, so the outline runs around both
        // without a line across the joint. It starts at y 15, inside the body that ends at 16.5,
        // which makes the two overlap.
        QPainterPath bubble = IconPaths::rounded(QRectF(3.5, 4, 17, 12.5), 4);
        bubble = bubble.united([] {
            QPainterPath tail = IconPaths::polyline({ { 7, 15 }, { 6.5, 20 }, { 12, 16 } });
            tail.closeSubpath();
            return tail;
        }());
        return intakeStroked(bubble);
    }
    case IntakeGlyph::timeline:
        // The solid dots sit on the corners and ends of the line, so their centres must change
        // together with its points.
        return intakeStroked(IconPaths::polyline({ { 3, 17 }, { 9, 10 }, { 14, 14 }, { 21, 6 } }))
            .united(IconPaths::ellipse({ 9, 10 }, 1.8, 1.8))
            .united(IconPaths::ellipse({ 14, 14 }, 1.8, 1.8))
            .united(IconPaths::ellipse({ 21, 6 }, 1.6, 1.6))
            .united(IconPaths::ellipse({ 3, 17 }, 1.6, 1.6));
    case IntakeGlyph::church: {
        QPainterPath body = IconPaths::polyline({ { 5, 21 }, { 5, 13 }, { 12, 8 }, { 19, 13 }, { 19, 21 } });
        body.closeSubpath();
        return intakeStroked(body)
            .united(intakeStroked(IconPaths::polyline({ { 12, 8 }, { 12, 2.5 } })))
            .united(intakeStroked(IconPaths::polyline({ { 9.8, 4.5 }, { 14.2, 4.5 } })))
            .united(intakeStroked(IconPaths::rounded(QRectF(10, 16, 4, 5), 1.5)));
    }
    case IntakeGlyph::search:
        // The handle starts about 6.4 units from the lens centre, just past the radius of 6 but
        // still within the ring's line, so the two join.
        return intakeStroked(IconPaths::ellipse({ 10, 10 }, 6, 6), 2.0)
            .united(intakeStroked(IconPaths::polyline({ { 14.5, 14.5 }, { 20, 20 } }), 2.2));
    case IntakeGlyph::expandMore:
        return intakeStroked(IconPaths::polyline({ { 6.5, 9.5 }, { 12, 15 }, { 17.5, 9.5 } }), 2.0);
    case IntakeGlyph::expandLess:
        // The mirror image of expandMore about the middle of the grid: y 9.5 becomes 14.5 and 15
        // becomes 9.
        return intakeStroked(IconPaths::polyline({ { 6.5, 14.5 }, { 12, 9 }, { 17.5, 14.5 } }), 2.0);
    case IntakeGlyph::camera:
        return IconPaths::camera(kStroke);
    case IntakeGlyph::addPhoto:
        // The circle is cut out of the camera before the plus is added, otherwise it would remove
        // the plus as well. The arms reach 3.5 units from the same centre as the 4.5 cut, which
        // leaves a gap around them.
        return IconPaths::camera(kStroke)
            .subtracted(IconPaths::ellipse({ 19.5, 6 }, 4.5, 4.5))
            .united(intakeStroked(IconPaths::polyline({ { 19.5, 2.5 }, { 19.5, 9.5 } }), 2.0))
            .united(intakeStroked(IconPaths::polyline({ { 16, 6 }, { 23, 6 } }), 2.0));
    case IntakeGlyph::photoLibrary:
        return intakeStroked(IconPaths::rounded(QRectF(7, 3, 14, 14), 2))
            .united(intakeStroked(IconPaths::polyline({ { 3, 7 }, { 3, 21 }, { 17, 21 } })))
            .united(
                intakeStroked(IconPaths::polyline({ { 9, 14.5 }, { 12.5, 10.5 }, { 15, 13 }, { 16.5, 11.5 }, { 19, 14.5 } })));
    case IntakeGlyph::arrowForward:
        return intakeStroked(IconPaths::polyline({ { 4, 12 }, { 19.5, 12 } }), 2.0)
            .united(intakeStroked(IconPaths::polyline({ { 13, 5.5 }, { 19.5, 12 }, { 13, 18.5 } }), 2.0));
    }
    return {};
}

} // namespace

void IntakeIcons::paint(QPainter& painter, const QRectF& rect, IntakeGlyph glyph, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scaling so that it stays in the caller's units. For a 48 by 48
    // rectangle at (10, 20), grid point (12, 12) lands on (34, 44). Width and height scale
    // separately, so a rectangle that is not square stretches the picture.
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(glyphPath(glyph));
    painter.restore();
}

void IntakeIcons::paint(QPainter& painter, const QRectF& rect, IntakeIcon icon, const QColor& color)
{
    switch (icon) {
    case IntakeIcon::person:
        MaterialIcons::paint(painter, rect, MaterialIcon::person_outline, color);
        return;
    case IntakeIcon::cake:
        // The enum type selects the glyph overload above, so this is not a recursive call.
        return paint(painter, rect, IntakeGlyph::cake, color);
    case IntakeIcon::globe:
        return paint(painter, rect, IntakeGlyph::globe, color);
    case IntakeIcon::sparkles:
        return paint(painter, rect, IntakeGlyph::sparkles, color);
    case IntakeIcon::chatBubble:
        return paint(painter, rect, IntakeGlyph::chatBubble, color);
    case IntakeIcon::timeline:
        return paint(painter, rect, IntakeGlyph::timeline, color);
    case IntakeIcon::church:
        return paint(painter, rect, IntakeGlyph::church, color);
    }
}

IntakeGlyphView::IntakeGlyphView(IntakeGlyph glyph, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_color(color)
{
    setFixedSize(size, size);
    // Lets clicks through to the widget underneath, so a glyph placed on a button does not swallow
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IntakeGlyphView::setGlyph(IntakeGlyph glyph)
{
    m_glyph = glyph;
    update();
}

void IntakeGlyphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    IntakeIcons::paint(painter, QRectF(rect()), m_glyph, m_color);
}

QPainterPath IntakeIcons::path(IntakeGlyph glyph)
{
    return glyphPath(glyph);
}
