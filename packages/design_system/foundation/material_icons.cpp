/*
 * Draws a set of icons as vector shapes on a grid of 24 by 24 units, with y growing downwards and
 * the centre at (12, 12). pathFor builds the shape of an icon from points and small helpers,
 * joining parts with united and cutting them out with subtracted. MaterialIcons::paint keeps each
 * built shape in a cache, scales the grid to the target rectangle and fills the shape in one
 * colour without a pen, so lines have to arrive as stroked areas. MaterialIconView is a widget
 * that holds one icon, size and colour and paints through the same function.
 */
#include "packages/design_system/foundation/material_icons.h"

#include "packages/design_system/foundation/icon_paths.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace {

using IconPaths::circle;
using IconPaths::polyline;
using IconPaths::ring;
using IconPaths::stroked;

// A tick whose arms both run at 45 degrees, the long one (6.4 units across) twice the short one
// (3.2). Callers either join it to a ring or cut it out of a disc, so it returns an area and not a
// bare line.
QPainterPath checkMark(double width)
{
    return stroked(polyline({ { 7.2, 12.3 }, { 10.4, 15.5 }, { 16.8, 9.1 } }), width);
}

// An upright exclamation mark: a bar from top to bottom and a dot below it.
QPainterPath exclamation(double top, double bottom, double dotY, double width)
{
    QPainterPath mark = stroked(polyline({ { 12, top }, { 12, bottom } }), width);
    // The dot is a little wider than the bar: for a width of 2.0 its radius is 1.24, so it is 2.48
    // across. Nothing forces dotY to lie below the bar; the info icon passes one above it.
    return mark.united(circle({ 12, dotY }, width * 0.62));
}

// A bell: the dome over a flared rim, the clapper below and the knob on top.
QPainterPath bellShape()
{
    // The outline is mirrored about x = 12, so paired x values add up to 24, such as 5.0 and 19.0
    // or 6.6 and 17.4. Move both of a pair together or the bell leans.
    QPainterPath bell;
    bell.moveTo(5.0, 17.0);
    bell.lineTo(6.6, 15.2);
    bell.lineTo(6.6, 10.6);
    bell.cubicTo(6.6, 7.3, 8.8, 5.0, 12.0, 5.0);
    bell.cubicTo(15.2, 5.0, 17.4, 7.3, 17.4, 10.6);
    bell.lineTo(17.4, 15.2);
    bell.lineTo(19.0, 17.0);
    bell.closeSubpath();
    // The clapper spans y 17.5 to 21.3 and so hangs half a unit clear of the rim at 17, while the
    // knob reaches down to 5.5 and merges with the dome, whose top is at 5.
    return bell.united(circle({ 12, 19.4 }, 1.9)).united(circle({ 12, 4.2 }, 1.3));
}

// Fills the triangle and adds a stroke of 2.0 along its edge, which pushes the shape out by one
// unit on every side. The subpath has to be closed first: a fill closes itself, but a stroke would
// leave out the left edge.
QPainterPath filledTriangle()
{
    QPainterPath path = polyline({ { 12, 3.6 }, { 21.6, 20.2 }, { 2.4, 20.2 } });
    path.closeSubpath();
    return path.united(stroked(path, 2.0));
}

// Four curves mirrored about both x = 12 and y = 12, running from corner to corner at x 1 and 23
// with the lids at y 4.5 and 19.5. It is only the outline; eye strokes it.
QPainterPath eyeOutline()
{
    QPainterPath eye;
    eye.moveTo(1.0, 12.0);
    eye.cubicTo(3.4, 6.9, 7.4, 4.5, 12.0, 4.5);
    eye.cubicTo(16.6, 4.5, 20.6, 6.9, 23.0, 12.0);
    eye.cubicTo(20.6, 17.1, 16.6, 19.5, 12.0, 19.5);
    eye.cubicTo(7.4, 19.5, 3.4, 17.1, 1.0, 12.0);
    eye.closeSubpath();
    return eye;
}

// Everything is merged into one path so that visibility_off can cut its gap through outline, iris
// and pupil at once.
QPainterPath eye()
{
    // The almond outline, the iris as a ring and the pupil as a disc.
    return stroked(eyeOutline(), 2.0).united(ring({ 12, 12 }, 3.6, 2.0)).united(circle({ 12, 12 }, 1.7));
}

// A five-pointed star standing on two points, its outer points on radius.
QPainterPath star(QPointF centre, double radius)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Even steps land on the outer radius and odd ones on the inner radius, 0.45 of it; an
        // outer radius of 3.2 gives an inner one of 1.44.
        const double r = i % 2 == 0 ? radius : radius * 0.45;
        // Starts at -90 degrees, which is straight up because y grows downwards, and turns 36
        // degrees a step. Steps 4 and 6 come out at 54 and 126 degrees, the two lower points the
        // star stands on.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// A rounded mound from the left to the right edge of a bust, standing on baseline.
// A four-pointed sparkle: curved sides meeting in four sharp points.
QPainterPath fourPointSparkle(QPointF centre, double radius)
{
    const double x = centre.x(), y = centre.y(), r = radius;
    QPainterPath path;
    path.moveTo(x, y - r);
    // The control point of each side is the centre itself, which pulls the curve inwards. With a
    // radius of 8 the middle of this side lies 2 right of and 2 above the centre, where a straight
    // side would pass at 4 and 4.
    path.quadTo(x, y, x + r, y);
    path.quadTo(x, y, x, y + r);
    path.quadTo(x, y, x - r, y);
    path.quadTo(x, y, x, y - r);
    path.closeSubpath();
    return path;
}

// A mound that leaves baseline going straight up, as each outer control point shares its end's x,
// and is level at the top, as the inner ones share top's y. The 3.5 and 1.6 are fixed units and do
// not scale with the width. The flat bottom edge comes from closing the path.
QPainterPath shoulders(double left, double right, double top, double baseline)
{
    const double middle = (left + right) / 2;
    QPainterPath path;
    path.moveTo(left, baseline);
    path.cubicTo(left, top + 1.6, middle - 3.5, top, middle, top);
    path.cubicTo(middle + 3.5, top, right, top + 1.6, right, baseline);
    path.closeSubpath();
    return path;
}

QPainterPath gear()
{
    QPainterPath body = circle({ 12, 12 }, 7.0);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // The tooth is drawn pointing up from the origin, from 4.8 to 9.8 units out. Its inner end
        // is buried in the body of radius 7, leaving 2.8 units showing, and it stays clear of the
        // central hole of radius 3.
        tooth.addRoundedRect(QRectF(-1.8, -9.8, 3.6, 5.0), 0.6, 0.6);
        QTransform turn;
        // Qt applies the call made last to the points first, so the tooth turns about the origin
        // and is then moved to the gear's centre. With the calls swapped, the teeth would swing
        // round the corner of the grid instead.
        turn.translate(12, 12);
        turn.rotate(i * 45.0);
        body = body.united(turn.map(tooth));
    }
    return body.subtracted(circle({ 12, 12 }, 3.0));
}

// A headband over two solid pads, with a microphone arm. The band starts at 200 degrees, just
// below the left end of its circle, and runs clockwise over the top to -20 degrees on the right.
// The arm starts inside the right pad, so no gap shows where they meet. The band's circle is
// centred on (12, 10.8), which is also where support_agent puts the head.
QPainterPath headset()
{
    QPainterPath band;
    band.arcMoveTo(QRectF(4.6, 3.4, 14.8, 14.8), 200);
    band.arcTo(QRectF(4.6, 3.4, 14.8, 14.8), 200, -220);
    QPainterPath pads;
    pads.addRoundedRect(QRectF(3.4, 9.6, 2.6, 5.0), 1.0, 1.0);
    pads.addRoundedRect(QRectF(18.0, 9.6, 2.6, 5.0), 1.0, 1.0);
    QPainterPath mic;
    mic.moveTo(19.3, 14.2);
    mic.quadTo(19.0, 16.4, 15.0, 16.4);
    return stroked(band, 1.7).united(pads).united(stroked(mic, 1.5));
}

// Straight sides down to y 11, then two curves meeting in a point at y 21.4, all mirrored about x
// = 12. It returns a bare outline, which the icons that use it stroke at their own width.
QPainterPath shield()
{
    QPainterPath path;
    path.moveTo(12, 2.6);
    path.lineTo(19.8, 5.8);
    path.lineTo(19.8, 11.0);
    path.cubicTo(19.8, 15.9, 16.5, 20.0, 12, 21.4);
    path.cubicTo(7.5, 20.0, 4.2, 15.9, 4.2, 11.0);
    path.lineTo(4.2, 5.8);
    path.closeSubpath();
    return path;
}

// An open arc of the circle in square, from startDegrees (counter-clockwise from three o'clock)
// over sweepDegrees, stroked.
QPainterPath arc(const QRectF& square, double startDegrees, double sweepDegrees, double width)
{
    QPainterPath path;
    // arcMoveTo starts a subpath at the arc's first point; without it arcTo would draw a line
    // there from the path's origin. A negative sweep runs clockwise, and a rectangle that is not
    // square gives part of an ellipse, as the globe's meridian and the small padlock's shackle
    // need.
    path.arcMoveTo(square, startDegrees);
    path.arcTo(square, startDegrees, sweepDegrees);
    return stroked(path, width);
}

// A head ring over rounded shoulders, centred on x, scaled by size.
QPainterPath personOutline(double x, double scale)
{
    // scale changes the widths and the head's radius only. Heights and line width stay fixed, so
    // figures of different scale share the baseline at y 20 and the head height at 7.8. With x 8.5
    // and scale 0.9 the shoulders run from 2.2 to 14.8.
    QPainterPath shoulders;
    shoulders.moveTo(x - 7.0 * scale, 20.0);
    shoulders.lineTo(x - 7.0 * scale, 18.5);
    shoulders.cubicTo(x - 7.0 * scale, 15.6, x - 3.2 * scale, 14.0, x, 14.0);
    shoulders.cubicTo(x + 3.2 * scale, 14.0, x + 7.0 * scale, 15.6, x + 7.0 * scale, 18.5);
    shoulders.lineTo(x + 7.0 * scale, 20.0);
    shoulders.closeSubpath();
    return ring({ x, 7.8 }, 3.4 * scale, 1.9).united(stroked(shoulders, 1.9));
}

// The right-hand shoulders of the second person in people_outline.
QPainterPath partialShoulders()
{
    // Left open on the side facing the first person, whose shoulders end at x 14.8, so that no
    // edge is drawn between the two. The bottom is at y 20, the same baseline that personOutline
    // uses.
    QPainterPath path;
    path.moveTo(17.6, 14.2);
    path.cubicTo(20.0, 14.8, 22.0, 16.2, 22.0, 18.5);
    path.lineTo(22.0, 20.0);
    path.lineTo(18.0, 20.0);
    return path;
}

// A telephone handset, its ear piece top left.
QPainterPath handset()
{
    // The outline is mirrored about the diagonal from bottom left to top right: each point (x, y)
    // has a partner at (24 - y, 24 - x). For example (13.2, 17.4) pairs with (6.6, 10.8), and
    // (21.0, 16.5) with (7.5, 3.0). Edit points in pairs to keep ear piece and mouthpiece alike.
    QPainterPath path;
    path.moveTo(6.6, 10.8);
    path.cubicTo(8.0, 13.6, 10.4, 16.0, 13.2, 17.4);
    path.lineTo(15.4, 15.2);
    path.cubicTo(15.7, 14.9, 16.1, 14.8, 16.4, 14.9);
    path.cubicTo(17.5, 15.3, 18.7, 15.5, 20.0, 15.5);
    path.cubicTo(20.6, 15.5, 21.0, 15.9, 21.0, 16.5);
    path.lineTo(21.0, 20.0);
    path.cubicTo(21.0, 20.6, 20.6, 21.0, 20.0, 21.0);
    path.cubicTo(10.6, 21.0, 3.0, 13.4, 3.0, 4.0);
    path.cubicTo(3.0, 3.4, 3.4, 3.0, 4.0, 3.0);
    path.lineTo(7.5, 3.0);
    path.cubicTo(8.1, 3.0, 8.5, 3.4, 8.5, 4.0);
    path.cubicTo(8.5, 5.3, 8.7, 6.5, 9.1, 7.6);
    path.cubicTo(9.2, 7.9, 9.1, 8.3, 8.8, 8.6);
    path.closeSubpath();
    return path;
}

// Builds the shape of one icon in grid units, from scratch on every call. Each case returns a
// finished area, as the painter only fills. Where parts are both cut and added the order matters,
// since a later cut also goes through whatever was joined before it.
QPainterPath pathFor(MaterialIcon icon)
{
    switch (icon) {
    case MaterialIcon::arrow_back_ios_new:
        return stroked(polyline({ { 16.9, 3.0 }, { 8.0, 12.0 }, { 16.9, 21.0 } }), 2.3, Qt::SquareCap, Qt::MiterJoin);
    case MaterialIcon::chevron_right:
        return stroked(polyline({ { 9.6, 6.4 }, { 15.2, 12.0 }, { 9.6, 17.6 } }), 2.0, Qt::SquareCap, Qt::MiterJoin);
    case MaterialIcon::content_copy: {
        QPainterPath front;
        front.addRoundedRect(QRectF(8.0, 6.0, 11.0, 15.0), 1.2, 1.2);
        // The sheet behind is only its left and top edges, so none of its lines run through the
        // front sheet. Flat caps end it exactly at (4, 17) and (15, 3).
        QPainterPath back = polyline({ { 4.0, 17.0 }, { 4.0, 3.0 }, { 15.0, 3.0 } });
        return stroked(front, 2.0, Qt::SquareCap, Qt::MiterJoin).united(stroked(back, 2.0, Qt::FlatCap, Qt::MiterJoin));
    }
    case MaterialIcon::check_circle_outline:
        return ring({ 12, 12 }, 9.0, 2.0).united(checkMark(2.0));
    case MaterialIcon::error_outline:
        return ring({ 12, 12 }, 9.0, 2.0).united(exclamation(7.5, 12.6, 16.2, 2.0));
    case MaterialIcon::warning_amber_outlined: {
        QPainterPath outline = polyline({ { 12, 4.2 }, { 21.0, 19.8 }, { 3.0, 19.8 } });
        // Closing the path gives the stroke its third side, from the lower left corner back up to
        // the apex.
        outline.closeSubpath();
        return stroked(outline, 2.0).united(exclamation(10.0, 13.8, 16.9, 2.0));
    }
    case MaterialIcon::check_circle_rounded:
        // The tick is cut out, not drawn on top, because an icon has a single colour; the
        // background shows through the hole. The other filled discs below carry their signs in the
        // same way.
        return circle({ 12, 12 }, 10.0).subtracted(checkMark(2.2));
    case MaterialIcon::error_rounded:
        return circle({ 12, 12 }, 10.0).subtracted(exclamation(7.2, 12.6, 16.4, 2.2));
    case MaterialIcon::warning_rounded:
        return filledTriangle().subtracted(exclamation(10.0, 14.2, 17.0, 2.1));
    case MaterialIcon::info_rounded:
        // The same mark turned into a letter i: the dot at y 7.6 lies above the bar, which starts
        // at 11.0.
        return circle({ 12, 12 }, 10.0).subtracted(exclamation(11.0, 16.8, 7.6, 2.2));
    case MaterialIcon::visibility:
        return eye();
    case MaterialIcon::visibility_off: {
        // The eye, parted by a slash with a clear gap on either side of it.
        const QPainterPath slashLine = polyline({ { 3.2, 3.2 }, { 20.8, 20.8 } });
        // The wide band is cut first and the thin line laid into it afterwards; the other way
        // round, the cut would remove the line too. Widths of 4.6 and 2.0 leave a gap of 1.3 on
        // each side. Most of the crossed-out icons below repeat these numbers, so change them
        // together to keep the set even.
        return eye().subtracted(stroked(slashLine, 4.6, Qt::FlatCap)).united(stroked(slashLine, 2.0, Qt::RoundCap));
    }
    case MaterialIcon::mic: {
        // The capsule, the cradle under it and the stand.
        QPainterPath capsule;
        // The corner radius of 3 is half the width of 6, which turns both ends into half circles.
        capsule.addRoundedRect(QRectF(9.0, 2.5, 6.0, 11.5), 3.0, 3.0);
        QPainterPath cradle;
        cradle.moveTo(5.5, 11.0);
        cradle.cubicTo(5.5, 14.8, 8.4, 17.5, 12.0, 17.5);
        cradle.cubicTo(15.6, 17.5, 18.5, 14.8, 18.5, 11.0);
        // The stand starts at y 17.5, the lowest point of the cradle, so the two strokes overlap
        // and join.
        return capsule.united(stroked(cradle, 1.9))
            .united(stroked(polyline({ { 12, 17.5 }, { 12, 21.5 } }), 1.9, Qt::FlatCap));
    }
    case MaterialIcon::stop: {
        QPainterPath square;
        square.addRoundedRect(QRectF(6.0, 6.0, 12.0, 12.0), 1.5, 1.5);
        return square;
    }
    // The dial is centred at y 13.5 and not 12, which leaves room above it for the crown at y 2.5.
    case MaterialIcon::timer:
        // A stopwatch: the dial with one hand, the crown on top and the button at the side.
        return ring({ 12, 13.5 }, 7.5, 1.9)
            .united(stroked(polyline({ { 12, 13.5 }, { 12, 9.5 } }), 1.9))
            .united(stroked(polyline({ { 9.5, 2.5 }, { 14.5, 2.5 } }), 1.9))
            .united(stroked(polyline({ { 18.2, 6.4 }, { 19.6, 5.0 } }), 1.9));
    case MaterialIcon::workspace_premium: {
        // A rosette: the ring with a star inside and the two tails of its ribbon below.
        QPainterPath ribbon = polyline({ { 8.6, 14.4 }, { 8.0, 21.4 }, { 12, 19.4 }, { 16.0, 21.4 }, { 15.4, 14.4 } });
        // The star sits 0.2 below the ring's centre. It reaches 3.2 units up but only about 2.6
        // down, so the middle of its height comes out near 9.1, close to the ring's 9.2.
        return ring({ 12, 9.2 }, 6.0, 1.8).united(star({ 12, 9.4 }, 3.2)).united(stroked(ribbon, 1.8));
    }
    case MaterialIcon::person_outline:
        return ring({ 12, 7.8 }, 3.6, 1.9).united(stroked(shoulders(5.0, 19.0, 14.2, 19.6), 1.9));
    case MaterialIcon::settings:
        return gear();
    case MaterialIcon::support_agent:
        // The head shares its centre with the circle of the headset's band, so the band runs round
        // it at an even distance. Moving one means moving the other.
        return circle({ 12, 10.8 }, 3.6).united(headset()).united(shoulders(5.6, 18.4, 16.6, 22.0));
    case MaterialIcon::privacy_tip_outlined:
        return stroked(shield(), 1.9)
            .united(circle({ 12, 8.2 }, 1.2))
            .united(stroked(polyline({ { 12, 11.0 }, { 12, 16.0 } }), 2.0, Qt::FlatCap));
    case MaterialIcon::close:
        // The bars are stroked apart and merged with united. Merely adding one area to the other
        // could leave the crossing blank, because a QPainterPath fills by the odd-even rule unless
        // told otherwise.
        return stroked(polyline({ { 6, 6 }, { 18, 18 } }), 2.0, Qt::SquareCap)
            .united(stroked(polyline({ { 18, 6 }, { 6, 18 } }), 2.0, Qt::SquareCap));
    case MaterialIcon::check:
        return stroked(polyline({ { 5.0, 12.5 }, { 9.5, 17.0 }, { 19.0, 7.5 } }), 2.2, Qt::SquareCap, Qt::MiterJoin);
    case MaterialIcon::mail_outline: {
        // The envelope and its flap.
        QPainterPath envelope;
        envelope.addRoundedRect(QRectF(3.0, 5.0, 18.0, 14.0), 1.5, 1.5);
        // The flap's ends at x 3.5 and 20.5 lie within the envelope's border, which is 2 units
        // thick around x 3 and 21, so they do not show as loose ends.
        return stroked(envelope, 2.0, Qt::SquareCap, Qt::MiterJoin)
            .united(stroked(polyline({ { 3.5, 6.5 }, { 12.0, 12.5 }, { 20.5, 6.5 } }), 2.0));
    }
    case MaterialIcon::lock_reset: {
        // A padlock inside a circling arrow.
        const QRectF loop(5.0, 4.0, 16.0, 16.0);
        QPainterPath body;
        body.addRoundedRect(QRectF(10.4, 11.4, 5.2, 4.4), 0.8, 0.8);
        // The arc runs clockwise from 210 degrees through 300, ending at the bottom of the loop.
        // Its start works out at about (6.1, 16.0), which is the tip of the arrow head in the next
        // line, so a change to the loop or its start angle has to move that tip as well. The
        // padlock is centred on x 13, like the loop.
        return arc(loop, 210, -300, 2.0)
            .united(stroked(polyline({ { 3.4, 13.2 }, { 6.1, 16.0 }, { 8.9, 13.4 } }), 2.0))
            .united(body)
            .united(arc(QRectF(11.3, 8.6, 3.4, 5.0), 0, 180, 1.4));
    }
    case MaterialIcon::fingerprint: {
        // Ridges: open arcs around one centre, and a short line through the middle.
        QPainterPath ridges;
        // The radii step by 2.4 and the lines are 1.6 wide, so 0.8 stays clear between ridges. All
        // share the centre (12, 13) and run clockwise from 200 degrees over the top to -20.
        for (const double radius : { 9.0, 6.6, 4.2 })
            ridges = ridges.united(arc(QRectF(12 - radius, 13 - radius, 2 * radius, 2 * radius), 200, -220, 1.6));
        return ridges.united(stroked(polyline({ { 12.0, 11.0 }, { 12.0, 19.5 } }), 1.6));
    }
    case MaterialIcon::people_outline:
        // Two people side by side, the one behind drawn in part.
        return personOutline(8.5, 0.9).united(ring({ 16.0, 8.2 }, 2.6, 1.8)).united(stroked(partialShoulders(), 1.8));
    case MaterialIcon::phone_disabled: {
        const QPainterPath slashLine = polyline({ { 3.2, 3.2 }, { 20.8, 20.8 } });
        return handset().subtracted(stroked(slashLine, 4.6, Qt::FlatCap)).united(stroked(slashLine, 2.0));
    }
    case MaterialIcon::shield_outlined:
        return stroked(shield(), 2.0);
    case MaterialIcon::videocam_off_outlined: {
        QPainterPath body;
        body.addRoundedRect(QRectF(3.0, 7.0, 12.5, 10.0), 1.5, 1.5);
        // The lens is left open because both its ends lie on the body's right edge, x 15.5, which
        // closes it.
        QPainterPath lens = polyline({ { 15.5, 10.5 }, { 21.0, 7.0 }, { 21.0, 17.0 }, { 15.5, 13.5 } });
        // Body and lens are joined before the slash is applied, so the gap passes through both.
        const QPainterPath camera = stroked(body, 1.9, Qt::SquareCap, Qt::MiterJoin).united(stroked(lens, 1.9));
        const QPainterPath slashLine = polyline({ { 3.2, 3.2 }, { 20.8, 20.8 } });
        return camera.subtracted(stroked(slashLine, 4.6, Qt::FlatCap)).united(stroked(slashLine, 2.0));
    }
    case MaterialIcon::storage: {
        // Three stacked drives, each with a light.
        QPainterPath drives;
        for (const double top : { 4.0, 10.0, 16.0 }) {
            QPainterPath bar;
            bar.addRect(QRectF(3.0, top, 18.0, 4.0));
            // The light is a hole of radius 1 in the middle of the bar's height. Bars are 4 units
            // high and 6 apart, so 2 units stay clear between them.
            drives = drives.united(bar.subtracted(circle({ 6.5, top + 2.0 }, 1.0)));
        }
        return drives;
    }
    case MaterialIcon::description_outlined: {
        QPainterPath sheet = polyline({ { 14.0, 2.5 }, { 5.0, 2.5 }, { 5.0, 21.5 }, { 19.0, 21.5 }, { 19.0, 7.5 } });
        // The pen goes back from the right edge to the top to draw the slanted corner, then traces
        // the fold down and across. One continuous line keeps the joins at the corner mitred like
        // the rest.
        sheet.lineTo(14.0, 2.5);
        sheet.lineTo(14.0, 7.5);
        sheet.lineTo(19.0, 7.5);
        return stroked(sheet, 1.9, Qt::SquareCap, Qt::MiterJoin)
            .united(stroked(polyline({ { 8.5, 12.5 }, { 15.5, 12.5 } }), 1.9, Qt::FlatCap))
            .united(stroked(polyline({ { 8.5, 16.5 }, { 15.5, 16.5 } }), 1.9, Qt::FlatCap));
    }
    case MaterialIcon::phone_iphone: {
        QPainterPath body;
        body.addRoundedRect(QRectF(6.5, 1.5, 11.0, 21.0), 2.2, 2.2);
        return stroked(body, 1.9).united(stroked(polyline({ { 10.5, 19.0 }, { 13.5, 19.0 } }), 1.6));
    }
    case MaterialIcon::cancel: {
        const QPainterPath cross = stroked(polyline({ { 8.6, 8.6 }, { 15.4, 15.4 } }), 2.2)
                                       .united(stroked(polyline({ { 15.4, 8.6 }, { 8.6, 15.4 } }), 2.2));
        return circle({ 12, 12 }, 10.0).subtracted(cross);
    }
    case MaterialIcon::monetization_on: {
        // A disc with a dollar sign cut out of it: an S of two arcs and a bar through it.
        QPainterPath s;
        s.moveTo(14.8, 8.9);
        s.cubicTo(14.4, 7.9, 13.4, 7.3, 12.0, 7.3);
        s.cubicTo(10.3, 7.3, 9.2, 8.2, 9.2, 9.5);
        s.cubicTo(9.2, 12.4, 14.9, 11.2, 14.9, 14.4);
        s.cubicTo(14.9, 15.8, 13.7, 16.7, 12.0, 16.7);
        s.cubicTo(10.5, 16.7, 9.4, 16.0, 9.0, 14.9);
        // The bar sticks out past the S, which spans y 7.3 to 16.7, at both ends. Its flat ends at
        // 5.4 and 18.6 stay inside the disc, which spans 2 to 22, so the rim is not cut.
        const QPainterPath sign
            = stroked(s, 1.8).united(stroked(polyline({ { 12.0, 5.4 }, { 12.0, 18.6 } }), 1.6, Qt::FlatCap));
        return circle({ 12, 12 }, 10.0).subtracted(sign);
    }
    case MaterialIcon::remove_circle_outline:
        return ring({ 12, 12 }, 9.0, 2.0).united(stroked(polyline({ { 7.5, 12 }, { 16.5, 12 } }), 2.0));
    // The arcs mirror each other about x = 12: the left one covers 110 to 180 degrees and the
    // right one 0 to 70, in rectangles of equal size set equally far from the middle.
    case MaterialIcon::notifications_active:
        // The bell with a ring of sound on each side.
        return bellShape()
            .united(arc(QRectF(1.6, 4.4, 7.0, 9.0), 110, 70, 1.6))
            .united(arc(QRectF(15.4, 4.4, 7.0, 9.0), 0, 70, 1.6));
    case MaterialIcon::language: {
        // A globe: the outline, the equator, two parallels and the meridian's two arcs.
        QPainterPath lines = polyline({ { 3.4, 12 }, { 20.6, 12 } });
        // At 4 units from the centre a circle of radius 9 reaches 8.06 to either side, from x 3.94
        // to 20.06. Ends at 5 and 19 therefore meet the outline's thickness without poking through
        // it. The lines share one path so that a single stroke covers them.
        lines.addPath(polyline({ { 5.0, 8.0 }, { 19.0, 8.0 } }));
        lines.addPath(polyline({ { 5.0, 16.0 }, { 19.0, 16.0 } }));
        return ring({ 12, 12 }, 9.0, 1.8)
            .united(stroked(lines, 1.6))
            .united(arc(QRectF(7.6, 3.0, 8.8, 18.0), 0, 360, 1.6));
    }
    case MaterialIcon::videocam: {
        // A filled camera body with the lens cone at its side.
        QPainterPath body;
        body.addRoundedRect(QRectF(3.0, 6.0, 13.0, 12.0), 1.2, 1.2);
        // The lens starts at x 15, inside the body that ends at 16, so the union has no seam. It
        // is closed and filled, unlike the open lens of the outlined cameras.
        QPainterPath lens = polyline({ { 15.0, 10.5 }, { 21.0, 6.5 }, { 21.0, 17.5 }, { 15.0, 13.5 } });
        lens.closeSubpath();
        return body.united(lens);
    }
    case MaterialIcon::headset_mic: {
        // The band, two filled ear cups and the microphone's arm.
        QPainterPath band;
        band.arcMoveTo(QRectF(3.5, 2.0, 17.0, 17.0), 180);
        band.arcTo(QRectF(3.5, 2.0, 17.0, 17.0), 180, -180);
        QPainterPath cups;
        cups.addRoundedRect(QRectF(3.0, 11.0, 5.0, 8.0), 1.6, 1.6);
        cups.addRoundedRect(QRectF(16.0, 11.0, 5.0, 8.0), 1.6, 1.6);
        QPainterPath arm;
        // Starts inside the right ear cup, which hides the end of the stroke.
        arm.moveTo(19.5, 18.5);
        arm.quadTo(19.5, 21.5, 15.0, 21.5);
        arm.lineTo(12.5, 21.5);
        return stroked(band, 2.0, Qt::FlatCap).united(cups).united(stroked(arm, 1.8));
    }
    case MaterialIcon::wifi_off: {
        // The fan of the signal, three arcs over its dot, crossed out.
        QPainterPath fan;
        // Each arc covers 48 to 132 degrees, 42 to either side of straight up, about the centre
        // (12, 20). The outermost reaches up to y 4.5 and out to about x 1.6 and 22.4, nearly the
        // whole grid.
        for (const double radius : { 15.5, 10.5, 5.5 })
            fan = fan.united(arc(QRectF(12 - radius, 20 - radius, 2 * radius, 2 * radius), 48, 84, 2.2));
        fan = fan.united(circle({ 12, 19.2 }, 1.9));
        const QPainterPath slashLine = polyline({ { 3.2, 3.2 }, { 20.8, 20.8 } });
        return fan.subtracted(stroked(slashLine, 4.6, Qt::FlatCap)).united(stroked(slashLine, 2.0));
    }
    case MaterialIcon::call_end: {
        // The handset lying on its back, as when a call is put down.
        QPainterPath handsetDown;
        // Has its own points and does not turn handset(). It is mirrored about x = 12, with the
        // two ends hanging below the arched grip.
        handsetDown.moveTo(1.0, 12.4);
        handsetDown.cubicTo(7.0, 6.8, 17.0, 6.8, 23.0, 12.4);
        handsetDown.lineTo(20.4, 15.2);
        handsetDown.lineTo(16.8, 13.4);
        handsetDown.lineTo(16.8, 10.4);
        handsetDown.cubicTo(13.6, 9.4, 10.4, 9.4, 7.2, 10.4);
        handsetDown.lineTo(7.2, 13.4);
        handsetDown.lineTo(3.6, 15.2);
        handsetDown.closeSubpath();
        return handsetDown;
    }
    case MaterialIcon::star_rounded:
        // Centred at y 12.6 because the star reaches further up than down: it spans y 3.0 to about
        // 20.4.
        return star({ 12, 12.6 }, 9.6);
    case MaterialIcon::confirmation_number: {
        // A ticket with a notch in each side and a dashed tear line.
        QPainterPath ticket;
        ticket.addRoundedRect(QRectF(2.5, 5.5, 19.0, 13.0), 2.0, 2.0);
        // The circles are centred on the ticket's left and right edges, so half of each bites into
        // it, 2.2 deep.
        QPainterPath cuts = circle({ 2.5, 12 }, 2.2).united(circle({ 21.5, 12 }, 2.2));
        // Dashes of 2.6 every 3.6 units leave 1.0 between them. They touch neither each other nor
        // the notches, so plain addRect is enough; overlapping shapes would need united.
        for (double y : { 7.0, 10.6, 14.2 })
            cuts.addRect(QRectF(14.2, y, 1.6, 2.6));
        return ticket.subtracted(cuts);
    }
    case MaterialIcon::account_balance_wallet: {
        // The wallet's body and its clasp with a stud.
        QPainterPath body;
        body.addRoundedRect(QRectF(3.0, 4.5, 17.0, 15.0), 2.2, 2.2);
        QPainterPath clasp;
        clasp.addRoundedRect(QRectF(12.0, 9.0, 9.5, 6.0), 1.4, 1.4);
        // The body is an outline and the clasp a filled block that overhangs it on the right. The
        // stud is cut from the clasp before the join, while the clasp is still a shape of its own.
        return stroked(body, 2.0).united(clasp.subtracted(circle({ 15.6, 12 }, 1.3)));
    }
    case MaterialIcon::trending_up:
        return stroked(polyline({ { 3.0, 17.5 }, { 9.0, 11.5 }, { 13.0, 15.5 }, { 20.0, 8.5 } }), 2.0)
            .united(stroked(polyline({ { 15.0, 7.0 }, { 21.0, 7.0 }, { 21.0, 13.0 } }), 2.0, Qt::SquareCap));
    case MaterialIcon::shopping_cart: {
        // The basket on its handle and two wheels.
        QPainterPath basket
            = polyline({ { 2.0, 3.5 }, { 5.0, 3.5 }, { 7.6, 14.5 }, { 18.0, 14.5 }, { 20.5, 6.5 }, { 6.0, 6.5 } });
        // The basket's line is left open on purpose of its shape: it ends at (6.0, 6.5), within
        // the stroke of the sloping side, so it looks joined. Closing it would draw an extra line
        // back to the tip of the handle at (2.0, 3.5).
        return stroked(basket, 1.9).united(circle({ 9.0, 19.0 }, 1.8)).united(circle({ 17.0, 19.0 }, 1.8));
    }
    // The shaft ends at (4.5, 12), the corner of the head, so both have to move together.
    case MaterialIcon::arrow_back:
        return stroked(polyline({ { 20.0, 12.0 }, { 4.5, 12.0 } }), 2.0)
            .united(stroked(polyline({ { 11.0, 5.5 }, { 4.5, 12.0 }, { 11.0, 18.5 } }), 2.0));
    case MaterialIcon::favorite: {
        QPainterPath heart;
        // Starts and ends at the lower tip, with the notch at (12, 5.8). Paired x values on the
        // two halves add up to 24, and a change on one half needs its mirror on the other.
        heart.moveTo(12.0, 20.5);
        heart.cubicTo(4.0, 14.5, 2.0, 11.0, 2.0, 8.0);
        heart.cubicTo(2.0, 5.2, 4.2, 3.0, 7.0, 3.0);
        heart.cubicTo(8.9, 3.0, 10.9, 4.1, 12.0, 5.8);
        heart.cubicTo(13.1, 4.1, 15.1, 3.0, 17.0, 3.0);
        heart.cubicTo(19.8, 3.0, 22.0, 5.2, 22.0, 8.0);
        heart.cubicTo(22.0, 11.0, 20.0, 14.5, 12.0, 20.5);
        heart.closeSubpath();
        return heart;
    }
    case MaterialIcon::all_inclusive: {
        // A lemniscate, the infinity sign.
        QPainterPath loop;
        constexpr int kSteps = 72;
        // Steps of 5 degrees, with the last one included: it falls on the first point again and so
        // closes the loop.
        for (int i = 0; i <= kSteps; ++i) {
            const double t = 2 * std::numbers::pi * i / kSteps;
            // Dividing by 1 + sin² t draws the crossing curve. At t = 0 the point is (21, 12), at
            // a quarter turn (12, 12), at half a turn (3, 12), and at three quarters it passes the
            // centre again. The loops rise about 3.2 units above and below the middle line.
            const double d = 1 + std::sin(t) * std::sin(t);
            const QPointF p(12.0 + 9.0 * std::cos(t) / d, 12.0 + 9.0 * std::sin(t) * std::cos(t) / d);
            if (i == 0)
                loop.moveTo(p);
            else
                loop.lineTo(p);
        }
        return stroked(loop, 2.2);
    }
    // One line draws it all: round both pages and back to the top of the spine, then down the
    // spine as the last step.
    case MaterialIcon::menu_book:
        // An open book: two pages meeting at the spine.
        return stroked(polyline({ { 12.0, 6.5 }, { 3.0, 5.0 }, { 3.0, 18.0 }, { 12.0, 19.5 }, { 21.0, 18.0 },
                           { 21.0, 5.0 }, { 12.0, 6.5 }, { 12.0, 19.5 } }),
            1.9);
    case MaterialIcon::local_offer: {
        // A price tag with its hole.
        QPainterPath tag = polyline({ { 3.5, 3.5 }, { 11.0, 3.5 }, { 20.5, 13.0 }, { 13.0, 20.5 }, { 3.5, 11.0 } });
        // Adds the left edge, from (3.5, 11.0) back to the corner at (3.5, 3.5), which the stroke
        // would otherwise lack.
        tag.closeSubpath();
        return stroked(tag, 1.9).united(circle({ 7.3, 7.3 }, 1.5));
    }
    // Both hands are one line bent at the centre, 5 units up and about 4 units down to the right.
    case MaterialIcon::schedule:
        return ring({ 12.0, 12.0 }, 9.0, 1.9)
            .united(stroked(polyline({ { 12.0, 7.0 }, { 12.0, 12.0 }, { 15.5, 14.0 } }), 1.9));
    case MaterialIcon::notifications:
        return bellShape();
    case MaterialIcon::notifications_off: {
        // The bell crossed out: a gap cut along the diagonal, the stroke laid in it.
        const QPainterPath diagonal = polyline({ { 3.2, 3.2 }, { 20.8, 20.8 } });
        // A slightly finer slash than in the other crossed-out icons: 4.2 against 1.8 leaves a gap
        // of 1.2 on each side.
        return bellShape().subtracted(stroked(diagonal, 4.2)).united(stroked(diagonal, 1.8));
    }
    case MaterialIcon::insights: {
        // A rising line through four dots, with a sparkle above.
        const std::initializer_list<QPointF> points { { 3.5, 17.5 }, { 8.5, 11.5 }, { 13.0, 15.0 }, { 20.5, 7.0 } };
        QPainterPath path = stroked(polyline(points), 1.8);
        // The dots read the same list as the line, so they stay on its corners when a point is
        // changed.
        for (const QPointF& point : points)
            path = path.united(circle(point, 2.0));
        // Straight-sided, unlike fourPointSparkle: the tips lie 3 units from the centre (15.5,
        // 5.5) and the inner corners 0.8 away along both axes.
        QPainterPath sparkle = polyline({ { 15.5, 2.5 }, { 16.3, 4.7 }, { 18.5, 5.5 }, { 16.3, 6.3 }, { 15.5, 8.5 },
            { 14.7, 6.3 }, { 12.5, 5.5 }, { 14.7, 4.7 } });
        sparkle.closeSubpath();
        return path.united(sparkle);
    }
    case MaterialIcon::announcement: {
        // A speech bubble with an exclamation mark cut out of it.
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3.0, 3.0, 18.0, 14.0), 2.0, 2.0);
        // The tail's upper edge at y 16 lies inside the bubble, which ends at 17, so the union
        // shows no line between them.
        QPainterPath tail = polyline({ { 5.5, 16.0 }, { 4.0, 21.0 }, { 10.0, 16.0 } });
        tail.closeSubpath();
        return bubble.united(tail).subtracted(exclamation(5.8, 11.2, 13.8, 1.9));
    }
    case MaterialIcon::delete_outline: {
        // An open bin under its lid and handle.
        QPainterPath bin = polyline({ { 6.5, 8.0 }, { 7.5, 20.5 }, { 16.5, 20.5 }, { 17.5, 8.0 } });
        // The bin stays open between its upper corners at y 8, below the lid at 5.5. The handle
        // starts and ends on the lid's own line, which joins the two.
        return stroked(bin, 1.9, Qt::SquareCap, Qt::MiterJoin)
            .united(stroked(polyline({ { 4.5, 5.5 }, { 19.5, 5.5 } }), 1.9, Qt::SquareCap))
            .united(stroked(polyline({ { 9.5, 5.5 }, { 9.5, 3.5 }, { 14.5, 3.5 }, { 14.5, 5.5 } }), 1.9));
    }
    case MaterialIcon::cloud_off: {
        // A cloud's outline, crossed out.
        QPainterPath cloud;
        cloud.moveTo(6.5, 18.5);
        cloud.cubicTo(3.9, 18.5, 2.5, 16.6, 2.5, 14.6);
        cloud.cubicTo(2.5, 12.5, 4.1, 10.8, 6.2, 10.6);
        cloud.cubicTo(7.0, 7.4, 9.3, 5.5, 12.2, 5.5);
        cloud.cubicTo(15.6, 5.5, 18.2, 8.0, 18.5, 11.2);
        cloud.cubicTo(20.3, 11.5, 21.5, 13.0, 21.5, 14.9);
        cloud.cubicTo(21.5, 16.9, 19.9, 18.5, 17.9, 18.5);
        // Closing draws the flat underside, from x 17.9 back to 6.5 at y 18.5.
        cloud.closeSubpath();
        const QPainterPath slashLine = polyline({ { 3.2, 3.2 }, { 20.8, 20.8 } });
        return stroked(cloud, 1.9).subtracted(stroked(slashLine, 4.6, Qt::FlatCap)).united(stroked(slashLine, 2.0));
    }
    case MaterialIcon::alternate_email: {
        // The at-sign: a small ring inside a larger open one, joined by the tail.
        QPainterPath outer;
        outer.arcMoveTo(QRectF(3.0, 3.0, 18.0, 18.0), -30);
        // Runs clockwise from the lower right round to 30 degrees, the upper right. That leaves an
        // opening of 60 degrees facing right, between about (19.8, 7.5) and (19.8, 16.5).
        outer.arcTo(QRectF(3.0, 3.0, 18.0, 18.0), -30, -300);
        QPainterPath tail;
        tail.moveTo(15.5, 9.0);
        tail.lineTo(15.5, 13.5);
        tail.cubicTo(15.5, 15.5, 18.3, 15.8, 19.0, 14.0);
        return ring({ 12, 12 }, 3.5, 1.9).united(stroked(outer, 1.9)).united(stroked(tail, 1.9));
    }
    case MaterialIcon::auto_awesome:
        // One large four-pointed sparkle and two small ones.
        return fourPointSparkle({ 10.0, 13.0 }, 7.5)
            .united(fourPointSparkle({ 18.5, 5.5 }, 3.2))
            .united(fourPointSparkle({ 18.5, 18.5 }, 3.2));
    case MaterialIcon::refresh: {
        // A circling arrow, open at the top right, with its head.
        QPainterPath loop;
        loop.arcMoveTo(QRectF(4.5, 4.5, 15.0, 15.0), 40);
        loop.arcTo(QRectF(4.5, 4.5, 15.0, 15.0), 40, 290);
        // The arc begins at about (17.7, 7.2), inside this filled triangle, so its end is hidden
        // and line and head read as one. Changing the arc's start angle means moving the head.
        QPainterPath head = polyline({ { 20.5, 3.5 }, { 20.5, 10.0 }, { 14.0, 10.0 } });
        head.closeSubpath();
        return stroked(loop, 2.0).united(head);
    }
    case MaterialIcon::chat_bubble_outline: {
        QPainterPath bubble;
        bubble.moveTo(4.0, 4.0);
        bubble.lineTo(20.0, 4.0);
        bubble.lineTo(20.0, 17.0);
        bubble.lineTo(7.0, 17.0);
        bubble.lineTo(4.0, 20.0);
        // The closing edge runs from the tail's tip at (4, 20) up to the first corner and serves
        // as the bubble's left side as well.
        bubble.closeSubpath();
        return stroked(bubble, 1.9, Qt::SquareCap, Qt::MiterJoin);
    }
    case MaterialIcon::summarize: {
        // A sheet with a folded corner and three lines of text.
        QPainterPath sheet = polyline({ { 15.0, 3.5 }, { 4.5, 3.5 }, { 4.5, 20.5 }, { 19.5, 20.5 }, { 19.5, 8.0 } });
        // The closing edge from (19.5, 8.0) to (15.0, 3.5) is the slanted corner.
        sheet.closeSubpath();
        QPainterPath page = stroked(sheet, 1.9, Qt::SquareCap, Qt::MiterJoin);
        // The first line, at y 10.5, stops at x 12; the two below it go on to 16.5.
        for (const double y : { 10.5, 13.5, 16.5 })
            page = page.united(stroked(polyline({ { 7.5, y }, { y < 12 ? 12.0 : 16.5, y } }), 1.6, Qt::FlatCap));
        return page;
    }
    case MaterialIcon::lightbulb_outline: {
        // The bulb's glass over its two-line base.
        QPainterPath glass;
        glass.moveTo(9.0, 16.0);
        glass.lineTo(9.0, 14.2);
        glass.cubicTo(7.2, 13.0, 6.0, 11.1, 6.0, 9.0);
        glass.cubicTo(6.0, 5.7, 8.7, 3.0, 12.0, 3.0);
        glass.cubicTo(15.3, 3.0, 18.0, 5.7, 18.0, 9.0);
        glass.cubicTo(18.0, 11.1, 16.8, 13.0, 15.0, 14.2);
        glass.lineTo(15.0, 16.0);
        // Closes the neck with a level line at y 16, from x 15 back to 9. The base lines below get
        // shorter, 6 and then 4 units, to suggest a taper.
        glass.closeSubpath();
        return stroked(glass, 1.9)
            .united(stroked(polyline({ { 9.0, 18.5 }, { 15.0, 18.5 } }), 1.9))
            .united(stroked(polyline({ { 10.0, 21.0 }, { 14.0, 21.0 } }), 1.9));
    }
    case MaterialIcon::expand_more:
        return stroked(polyline({ { 6.5, 9.5 }, { 12.0, 15.0 }, { 17.5, 9.5 } }), 2.0);
    // The same chevron as expand_more, mirrored about y = 12: 9.5 becomes 14.5 and 15.0 becomes
    // 9.0. Keep the two in step, or the arrow will jump when one replaces the other.
    case MaterialIcon::expand_less:
        return stroked(polyline({ { 6.5, 14.5 }, { 12.0, 9.0 }, { 17.5, 14.5 } }), 2.0);
    // The figure is moved right to x 15, where its shoulders start at about 8.4. The plus ends at
    // 8.5 but lies higher, at y 6.5 to 13.5, and so stays clear of them.
    case MaterialIcon::person_add_outlined:
        // A person outline to the right, a plus sign to its left.
        return personOutline(15.0, 0.95)
            .united(stroked(polyline({ { 1.5, 10.0 }, { 8.5, 10.0 } }), 2.0, Qt::FlatCap))
            .united(stroked(polyline({ { 5.0, 6.5 }, { 5.0, 13.5 } }), 2.0, Qt::FlatCap));
    case MaterialIcon::shuffle: {
        // Two paths crossing from left to right, each ending in an arrow head.
        QPainterPath lines = polyline({ { 3.5, 7.0 }, { 8.0, 7.0 }, { 16.0, 17.0 }, { 20.0, 17.0 } });
        lines.addPath(polyline({ { 3.5, 17.0 }, { 8.0, 17.0 }, { 16.0, 7.0 }, { 20.0, 7.0 } }));
        lines.addPath(polyline({ { 17.5, 4.5 }, { 20.2, 7.0 }, { 17.5, 9.5 } }));
        lines.addPath(polyline({ { 17.5, 14.5 }, { 20.2, 17.0 }, { 17.5, 19.5 } }));
        // The two strands and both heads are gathered as plain lines and stroked once, which gives
        // them all the same width.
        return stroked(lines, 1.9);
    }
    case MaterialIcon::play_circle: {
        // A filled disc with the play triangle cut out of it.
        QPainterPath play = polyline({ { 10.0, 7.8 }, { 16.2, 12.0 }, { 10.0, 16.2 } });
        play.closeSubpath();
        // The triangle reaches further right of the centre than left, but its centre of gravity is
        // at about x 12.07, so it looks centred in the disc.
        return circle({ 12, 12 }, 10.0).subtracted(play);
    }
    case MaterialIcon::lock_outline: {
        // A padlock: the outlined body under its shackle, and the keyhole.
        QPainterPath body;
        body.addRoundedRect(QRectF(5.0, 10.0, 14.0, 11.0), 2.0, 2.0);
        // The shackle is a half circle whose ends come down at (8, 7) and (16, 7); two straight
        // legs carry it on to the body's top edge at y 10. These coordinates have to agree for the
        // parts to join.
        return stroked(body, 2.0)
            .united(arc(QRectF(8.0, 3.0, 8.0, 8.0), 0, 180, 2.0))
            .united(stroked(polyline({ { 8.0, 7.0 }, { 8.0, 10.0 } }), 2.0))
            .united(stroked(polyline({ { 16.0, 7.0 }, { 16.0, 10.0 } }), 2.0))
            .united(circle({ 12, 15.5 }, 1.6));
    }
    case MaterialIcon::question_mark: {
        // The hook bending round into the stem, and the dot below it.
        QPainterPath hook;
        hook.moveTo(7.8, 8.8);
        hook.cubicTo(7.8, 6.1, 9.7, 4.2, 12.2, 4.2);
        hook.cubicTo(14.7, 4.2, 16.4, 5.9, 16.4, 8.2);
        hook.cubicTo(16.4, 10.6, 14.2, 11.5, 13.0, 12.6);
        hook.cubicTo(12.3, 13.3, 12.0, 14.0, 12.0, 15.2);
        return stroked(hook, 2.2).united(circle({ 12, 19.3 }, 1.45));
    }
    case MaterialIcon::video_call_outlined: {
        // The camera's outline with a plus in its body.
        QPainterPath body;
        body.addRoundedRect(QRectF(3.0, 6.5, 13.0, 11.0), 1.5, 1.5);
        QPainterPath lens = polyline({ { 16.0, 10.5 }, { 21.0, 7.0 }, { 21.0, 17.0 }, { 16.0, 13.5 } });
        // The lens is open and ends on the body's right edge at x 16. The plus is centred on (9.5,
        // 12), the middle of the body, with both bars 5.4 long.
        return stroked(body, 1.9, Qt::SquareCap, Qt::MiterJoin)
            .united(stroked(lens, 1.9))
            .united(stroked(polyline({ { 9.5, 9.3 }, { 9.5, 14.7 } }), 1.8, Qt::FlatCap))
            .united(stroked(polyline({ { 6.8, 12.0 }, { 12.2, 12.0 } }), 1.8, Qt::FlatCap));
    }
    case MaterialIcon::person_off: {
        // A filled person parted by a slash with a clear gap on either side of it.
        const QPainterPath person = circle({ 12, 7.8 }, 3.9).united(shoulders(4.5, 19.5, 14.0, 20.0));
        const QPainterPath slashLine = polyline({ { 3.2, 3.2 }, { 20.8, 20.8 } });
        return person.subtracted(stroked(slashLine, 4.6, Qt::FlatCap)).united(stroked(slashLine, 2.0));
    }
    }
    // Reached for a value without a case above; the empty path makes paint draw nothing.
    return {};
}

} // namespace

// Gives each icon's identifier as text. This switch is separate from the one in pathFor, so a new
// icon needs a case in both; one missing here yields a null string.
QString MaterialIcons::name(MaterialIcon icon)
{
    switch (icon) {
    case MaterialIcon::arrow_back_ios_new:
        return QStringLiteral("arrow_back_ios_new");
    case MaterialIcon::chevron_right:
        return QStringLiteral("chevron_right");
    case MaterialIcon::content_copy:
        return QStringLiteral("content_copy");
    case MaterialIcon::check_circle_outline:
        return QStringLiteral("check_circle_outline");
    case MaterialIcon::error_outline:
        return QStringLiteral("error_outline");
    case MaterialIcon::warning_amber_outlined:
        return QStringLiteral("warning_amber_outlined");
    case MaterialIcon::check_circle_rounded:
        return QStringLiteral("check_circle_rounded");
    case MaterialIcon::error_rounded:
        return QStringLiteral("error_rounded");
    case MaterialIcon::warning_rounded:
        return QStringLiteral("warning_rounded");
    case MaterialIcon::info_rounded:
        return QStringLiteral("info_rounded");
    case MaterialIcon::visibility:
        return QStringLiteral("visibility");
    case MaterialIcon::visibility_off:
        return QStringLiteral("visibility_off");
    case MaterialIcon::mic:
        return QStringLiteral("mic");
    case MaterialIcon::stop:
        return QStringLiteral("stop");
    case MaterialIcon::timer:
        return QStringLiteral("timer");
    case MaterialIcon::workspace_premium:
        return QStringLiteral("workspace_premium");
    case MaterialIcon::person_outline:
        return QStringLiteral("person_outline");
    case MaterialIcon::settings:
        return QStringLiteral("settings");
    case MaterialIcon::support_agent:
        return QStringLiteral("support_agent");
    case MaterialIcon::privacy_tip_outlined:
        return QStringLiteral("privacy_tip_outlined");
    case MaterialIcon::close:
        return QStringLiteral("close");
    case MaterialIcon::check:
        return QStringLiteral("check");
    case MaterialIcon::mail_outline:
        return QStringLiteral("mail_outline");
    case MaterialIcon::lock_reset:
        return QStringLiteral("lock_reset");
    case MaterialIcon::fingerprint:
        return QStringLiteral("fingerprint");
    case MaterialIcon::people_outline:
        return QStringLiteral("people_outline");
    case MaterialIcon::phone_disabled:
        return QStringLiteral("phone_disabled");
    case MaterialIcon::shield_outlined:
        return QStringLiteral("shield_outlined");
    case MaterialIcon::videocam_off_outlined:
        return QStringLiteral("videocam_off_outlined");
    case MaterialIcon::storage:
        return QStringLiteral("storage");
    case MaterialIcon::description_outlined:
        return QStringLiteral("description_outlined");
    case MaterialIcon::phone_iphone:
        return QStringLiteral("phone_iphone");
    case MaterialIcon::cancel:
        return QStringLiteral("cancel");
    case MaterialIcon::monetization_on:
        return QStringLiteral("monetization_on");
    case MaterialIcon::remove_circle_outline:
        return QStringLiteral("remove_circle_outline");
    case MaterialIcon::notifications_active:
        return QStringLiteral("notifications_active");
    case MaterialIcon::language:
        return QStringLiteral("language");
    case MaterialIcon::videocam:
        return QStringLiteral("videocam");
    case MaterialIcon::headset_mic:
        return QStringLiteral("headset_mic");
    case MaterialIcon::wifi_off:
        return QStringLiteral("wifi_off");
    case MaterialIcon::call_end:
        return QStringLiteral("call_end");
    case MaterialIcon::star_rounded:
        return QStringLiteral("star_rounded");
    case MaterialIcon::confirmation_number:
        return QStringLiteral("confirmation_number");
    case MaterialIcon::account_balance_wallet:
        return QStringLiteral("account_balance_wallet");
    case MaterialIcon::trending_up:
        return QStringLiteral("trending_up");
    case MaterialIcon::shopping_cart:
        return QStringLiteral("shopping_cart");
    case MaterialIcon::arrow_back:
        return QStringLiteral("arrow_back");
    case MaterialIcon::favorite:
        return QStringLiteral("favorite");
    case MaterialIcon::all_inclusive:
        return QStringLiteral("all_inclusive");
    case MaterialIcon::menu_book:
        return QStringLiteral("menu_book");
    case MaterialIcon::local_offer:
        return QStringLiteral("local_offer");
    case MaterialIcon::schedule:
        return QStringLiteral("schedule");
    case MaterialIcon::notifications:
        return QStringLiteral("notifications");
    case MaterialIcon::notifications_off:
        return QStringLiteral("notifications_off");
    case MaterialIcon::insights:
        return QStringLiteral("insights");
    case MaterialIcon::announcement:
        return QStringLiteral("announcement");
    case MaterialIcon::delete_outline:
        return QStringLiteral("delete_outline");
    case MaterialIcon::cloud_off:
        return QStringLiteral("cloud_off");
    case MaterialIcon::alternate_email:
        return QStringLiteral("alternate_email");
    case MaterialIcon::auto_awesome:
        return QStringLiteral("auto_awesome");
    case MaterialIcon::refresh:
        return QStringLiteral("refresh");
    case MaterialIcon::chat_bubble_outline:
        return QStringLiteral("chat_bubble_outline");
    case MaterialIcon::summarize:
        return QStringLiteral("summarize");
    case MaterialIcon::lightbulb_outline:
        return QStringLiteral("lightbulb_outline");
    case MaterialIcon::expand_more:
        return QStringLiteral("expand_more");
    case MaterialIcon::expand_less:
        return QStringLiteral("expand_less");
    case MaterialIcon::person_add_outlined:
        return QStringLiteral("person_add_outlined");
    case MaterialIcon::shuffle:
        return QStringLiteral("shuffle");
    case MaterialIcon::play_circle:
        return QStringLiteral("play_circle");
    case MaterialIcon::lock_outline:
        return QStringLiteral("lock_outline");
    case MaterialIcon::question_mark:
        return QStringLiteral("question_mark");
    case MaterialIcon::video_call_outlined:
        return QStringLiteral("video_call_outlined");
    case MaterialIcon::person_off:
        return QStringLiteral("person_off");
    }
    return {};
}

// Builds the shape anew on every call and does not use paint's cache. The result is in grid units,
// so the caller has to scale it.
QPainterPath MaterialIcons::path(MaterialIcon icon)
{
    return pathFor(icon);
}

void MaterialIcons::paint(QPainter& painter, const QRectF& rect, MaterialIcon icon, const QColor& color)
{
    // One cache serves all callers for the life of the program. Colour and size are not part of
    // the key, as the stored path is in grid units and both are applied when drawing. No lock
    // guards it, so painting has to stay on one thread.
    static QHash<int, QPainterPath> cache;
    auto it = cache.find(static_cast<int>(icon));
    // The first use of an icon pays for its unions and cuts; later paints reuse the finished path.
    if (it == cache.end())
        it = cache.insert(static_cast<int>(icon), pathFor(icon));
    // The smaller side keeps the icon square in a rectangle of any shape.
    const double side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the grid's origin to the top left of a square centred in rect. For a rect of 40 by 24
    // at the origin, side is 24 and the square starts at (8, 0). This comes before the scale,
    // which would otherwise multiply the offset too.
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    // One grid unit becomes side / 24 painter units: with a side of 48, the grid's centre at 12
    // lands 24 from the square's edge.
    painter.scale(side / 24.0, side / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(*it);
    painter.restore();
}

MaterialIconView::MaterialIconView(MaterialIcon icon, double size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    // The body runs after the members are set, so sizeHint already sees m_size. The widget keeps
    // this size from then on, whatever icon it shows.
    setFixedSize(sizeHint());
    // Mouse events go to the widget beneath, so an icon placed on a button does not swallow its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Only a repaint is needed, since the size does not depend on the icon.
void MaterialIconView::setIcon(MaterialIcon icon)
{
    m_icon = icon;
    update();
}

void MaterialIconView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize MaterialIconView::sizeHint() const
{
    // Rounds up so that a fractional size is never cut off: 18.5 gives a widget of 19 by 19.
    const int side = static_cast<int>(std::ceil(m_size));
    return { side, side };
}

void MaterialIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole widget, so a fractional size is drawn at its rounded-up value.
    MaterialIcons::paint(painter, QRectF(rect()), m_icon, m_color);
}
