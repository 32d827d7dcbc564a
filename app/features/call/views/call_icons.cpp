/*
 * Paints one call icon in one colour into a given rectangle. CallIcons::paint first asks
 * callIconShared for a counterpart in the app's icon set and hands that to MaterialIcons. Other
 * icons get a path from callIconPath, laid out on a 24 by 24 grid with y growing downwards and
 * scaled to the rectangle. Paths are filled without a pen, so lines are first turned into outlines
 * by IconPaths::stroked. They are built anew at each paint, with no state kept between calls.
 */
#include "app/features/call/views/call_icons.h"

#include "packages/design_system/foundation/icon_paths.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <optional>

namespace {

// The slash of the "off" icons, cut clear of what it crosses.
QPainterPath callIconSlashed(const QPainterPath& shape)
{
    // The same diagonal is used twice: cut out at width 4.5, then added at width 2, which leaves a
    // clear gap of 1.25 on either side of the slash.
    const QPainterPath slash = IconPaths::polyline({ { 3.5, 3.5 }, { 20.5, 20.5 } });
    return shape.subtracted(IconPaths::stroked(slash, 4.5)).united(IconPaths::stroked(slash, 2.0));
}

// An icon missing here falls to callIconPath, so a new CallIcon needs a case in one of the two
// switches; with neither, nothing is drawn.
std::optional<MaterialIcon> callIconShared(CallIcon icon)
{
    switch (icon) {
    case CallIcon::mic:
        return MaterialIcon::mic;
    case CallIcon::videocam:
        return MaterialIcon::videocam;
    case CallIcon::call_end:
        return MaterialIcon::call_end;
    case CallIcon::wifi_off:
        return MaterialIcon::wifi_off;
    case CallIcon::person_outline:
        return MaterialIcon::person_outline;
    case CallIcon::close:
        return MaterialIcon::close;
    case CallIcon::timer:
        return MaterialIcon::timer;
    default:
        return std::nullopt;
    }
}

QPainterPath callIconHeart()
{
    // Runs from the bottom tip up the left side to the notch at (12, 5.8) and down the right. The
    // halves mirror each other about x = 12, as 7.5 and 16.5 do, so a change to one needs its
    // counterpart in the other.
    QPainterPath heart;
    heart.moveTo(12, 20.5);
    heart.cubicTo(5, 15, 2.5, 12, 2.5, 8.3);
    heart.cubicTo(2.5, 5.4, 4.8, 3.3, 7.5, 3.3);
    heart.cubicTo(9.3, 3.3, 11, 4.3, 12, 5.8);
    heart.cubicTo(13, 4.3, 14.7, 3.3, 16.5, 3.3);
    heart.cubicTo(19.2, 3.3, 21.5, 5.4, 21.5, 8.3);
    heart.cubicTo(21.5, 12, 19, 15, 12, 20.5);
    heart.closeSubpath();
    return heart;
}

QPainterPath callIconPath(CallIcon icon)
{
    QPainterPath path;
    switch (icon) {
    case CallIcon::mic_off: {
        QPainterPath capsule;
        // A radius of 3 is half the width of 6, which makes both ends half circles.
        capsule.addRoundedRect(QRectF(9.0, 2.5, 6.0, 11.5), 3.0, 3.0);
        QPainterPath cradle;
        cradle.moveTo(5.5, 11.0);
        cradle.cubicTo(5.5, 14.8, 8.4, 17.5, 12.0, 17.5);
        cradle.cubicTo(15.6, 17.5, 18.5, 14.8, 18.5, 11.0);
        // united merges the overlapping parts into one outline; merely added as subpaths, their
        // overlaps would become holes under Qt's default odd-even fill.
        return callIconSlashed(
            capsule.united(IconPaths::stroked(cradle, 1.9))
                .united(IconPaths::stroked(IconPaths::polyline({ { 12, 17.5 }, { 12, 21.5 } }), 1.9, Qt::FlatCap)));
    }
    case CallIcon::videocam_off:
    case CallIcon::cameraswitch: {
        // Both icons share this body and lens. The off icon returns early with a slash; the other
        // has its arrows cut out of the body, inside which their points lie.
        QPainterPath body;
        body.addRoundedRect(QRectF(2.5, 6.0, 13.0, 12.0), 1.5, 1.5);
        QPainterPath lens;
        lens.moveTo(15.5, 10.5);
        lens.lineTo(21.5, 7.0);
        lens.lineTo(21.5, 17.0);
        lens.lineTo(15.5, 13.5);
        lens.closeSubpath();
        if (icon == CallIcon::videocam_off)
            return callIconSlashed(body.united(lens));
        // Two arrows turning round each other on the camera's body.
        QPainterPath arrows = IconPaths::stroked(IconPaths::polyline({ { 6, 10.5 }, { 12, 10.5 } }), 1.4);
        arrows.addPath(IconPaths::stroked(IconPaths::polyline({ { 10.5, 9 }, { 12, 10.5 }, { 10.5, 12 } }), 1.4));
        arrows.addPath(IconPaths::stroked(IconPaths::polyline({ { 12, 13.5 }, { 6, 13.5 } }), 1.4));
        arrows.addPath(IconPaths::stroked(IconPaths::polyline({ { 7.5, 12 }, { 6, 13.5 }, { 7.5, 15 } }), 1.4));
        return body.united(lens).subtracted(arrows);
    }
    case CallIcon::expand_less:
        // With y growing downwards, the middle point at 9 lies above the ends at 15, so this one
        // points up; expand_more swaps the two values.
        return IconPaths::stroked(IconPaths::polyline({ { 6, 15 }, { 12, 9 }, { 18, 15 } }), 2.2);
    case CallIcon::expand_more:
        return IconPaths::stroked(IconPaths::polyline({ { 6, 9 }, { 12, 15 }, { 18, 9 } }), 2.2);
    case CallIcon::chevron_left:
        return IconPaths::stroked(IconPaths::polyline({ { 15, 6 }, { 9, 12 }, { 15, 18 } }), 2.2);
    case CallIcon::chat_bubble_outline: {
        QPainterPath bubble;
        bubble.moveTo(4, 3.5);
        bubble.lineTo(20, 3.5);
        bubble.lineTo(20, 16.5);
        bubble.lineTo(7.5, 16.5);
        bubble.lineTo(4, 20);
        bubble.closeSubpath();
        return IconPaths::stroked(bubble, 1.9);
    }
    case CallIcon::casino_outlined: {
        QPainterPath die;
        die.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        path = IconPaths::stroked(die, 1.9);
        // The outer pips begin at 6.5, clear of the outline's inner edge at 4.45, so nothing
        // overlaps.
        for (const QPointF& pip : { QPointF(8, 8), QPointF(12, 12), QPointF(16, 16), QPointF(16, 8), QPointF(8, 16) })
            path.addEllipse(pip, 1.5, 1.5);
        return path;
    }
    case CallIcon::more_horiz:
        for (const double x : { 6.0, 12.0, 18.0 })
            path.addEllipse(QPointF(x, 12), 2.0, 2.0);
        return path;
    case CallIcon::wifi: {
        for (const double radius : { 4.5, 9.0 }) {
            QPainterPath arc;
            // Qt counts angles counter-clockwise from three o'clock, so 45 plus a sweep of 90
            // gives an arc over the top. arcMoveTo goes to its start first, as arcTo would
            // otherwise draw a line there from the path's current point.
            arc.arcMoveTo(QRectF(12 - radius, 18 - radius, 2 * radius, 2 * radius), 45);
            arc.arcTo(QRectF(12 - radius, 18 - radius, 2 * radius, 2 * radius), 45, 90);
            path.addPath(IconPaths::stroked(arc, 2.0));
        }
        QPainterPath outer;
        // The third arc has the same centre, (12, 18), and radius 13.5, continuing the steps of
        // 4.5. Its box leaves the grid, but the drawn quarter stays within about 2.5 to 21.5
        // across.
        outer.arcMoveTo(QRectF(-1.5, 4.5, 27, 27), 45);
        outer.arcTo(QRectF(-1.5, 4.5, 27, 27), 45, 90);
        path.addPath(IconPaths::stroked(outer, 2.0));
        path.addEllipse(QPointF(12, 18.5), 1.8, 1.8);
        return path;
    }
    case CallIcon::verified: {
        // A scalloped seal with a check cut out of it.
        QPainterPath seal;
        seal.addEllipse(QPointF(12, 12), 8.0, 8.0);
        for (int i = 0; i < 8; ++i) {
            QTransform turn;
            // Moving before turning makes each bump circle round (12, 12). The bumps reach 7.5 + 3
            // = 10.5 from there, past the disc's 8, which gives the scalloped edge.
            turn.translate(12, 12);
            turn.rotate(45.0 * i);
            QPainterPath bump;
            bump.addEllipse(QPointF(0, -7.5), 3.0, 3.0);
            seal = seal.united(turn.map(bump));
        }
        return seal.subtracted(
            IconPaths::stroked(IconPaths::polyline({ { 8.2, 12.2 }, { 10.8, 14.8 }, { 16, 9.5 } }), 2.0));
    }
    case CallIcon::all_inclusive: {
        QPainterPath loop;
        loop.moveTo(12, 12);
        // The left lobe returns to (12, 12) heading by (2.5, -3.5), and the right lobe leaves with
        // the same heading, so the crossing has no kink.
        loop.cubicTo(9.5, 8.5, 3.5, 8.0, 3.5, 12.0);
        loop.cubicTo(3.5, 16.0, 9.5, 15.5, 12, 12);
        loop.cubicTo(14.5, 8.5, 20.5, 8.0, 20.5, 12.0);
        loop.cubicTo(20.5, 16.0, 14.5, 15.5, 12, 12);
        return IconPaths::stroked(loop, 2.0);
    }
    case CallIcon::timer_off: {
        QPainterPath clock = IconPaths::ring(QPointF(12, 13.5), 7.5, 1.9);
        clock.addPath(IconPaths::stroked(IconPaths::polyline({ { 9.5, 2.5 }, { 14.5, 2.5 } }), 1.9));
        clock.addPath(IconPaths::stroked(IconPaths::polyline({ { 12, 13.5 }, { 12, 9.5 } }), 1.9));
        return callIconSlashed(clock);
    }
    case CallIcon::volume_up:
    case CallIcon::volume_down: {
        QPainterPath speaker;
        speaker.moveTo(3, 9);
        speaker.lineTo(7, 9);
        speaker.lineTo(12, 4.5);
        speaker.lineTo(12, 19.5);
        speaker.lineTo(7, 15);
        speaker.lineTo(3, 15);
        speaker.closeSubpath();
        // The quieter icon keeps only the inner wave. Each wave runs from -50 to 50 degrees,
        // opening to the right around the middle of the speaker's front edge.
        const QList<double> radii = icon == CallIcon::volume_up ? QList<double> { 3.5, 7.0 } : QList<double> { 3.5 };
        for (const double radius : radii) {
            QPainterPath wave;
            const QRectF box(12 - radius, 12 - radius, 2 * radius, 2 * radius);
            wave.arcMoveTo(box, -50);
            wave.arcTo(box, -50, 100);
            speaker.addPath(IconPaths::stroked(wave, 1.9));
        }
        return speaker;
    }
    case CallIcon::person:
        path.addEllipse(QPointF(12, 8), 4.0, 4.0);
        path.addRoundedRect(QRectF(4, 14, 16, 6.5), 3.0, 3.0);
        return path;
    case CallIcon::pause_circle: {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath bars;
        bars.addRect(QRectF(9, 8, 2, 8));
        bars.addRect(QRectF(13, 8, 2, 8));
        // The bars are holes, so whatever lies behind the icon shows through them.
        return disc.subtracted(bars);
    }
    case CallIcon::grid_view:
        // Tiles of 7.5 starting at 3.5 and 13 leave a gap of 2 and a margin of 3.5 on both sides.
        for (const QPointF& corner : { QPointF(3.5, 3.5), QPointF(13, 3.5), QPointF(3.5, 13), QPointF(13, 13) })
            path.addRoundedRect(QRectF(corner, QSizeF(7.5, 7.5)), 1.2, 1.2);
        return path;
    case CallIcon::featured_video: {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(2.5, 4, 19, 16), 1.5, 1.5);
        path = IconPaths::stroked(frame, 1.9);
        path.addRect(QRectF(5, 6.5, 8.5, 6));
        return path;
    }
    case CallIcon::camera_alt_outlined:
        return IconPaths::camera(1.9);
    case CallIcon::favorite:
        return callIconHeart();
    case CallIcon::favorite_border:
        return IconPaths::stroked(callIconHeart(), 2.0);
    // Reached by the icons callIconShared handles, which paint never sends here; the path is still
    // empty.
    default:
        return path;
    }
}

} // namespace

void CallIcons::paint(QPainter& painter, const QRectF& rect, CallIcon icon, const QColor& color)
{
    if (const std::optional<MaterialIcon> shared = callIconShared(icon)) {
        MaterialIcons::paint(painter, rect, *shared, color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // A 48-pixel rectangle scales by 2, so grid point (12, 12) lands 24 pixels in from its top
    // left. Width and height scale separately, so a rectangle that isn't square stretches the
    // icon.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath path = callIconPath(icon);
    painter.drawPath(path);
    painter.restore();
}
