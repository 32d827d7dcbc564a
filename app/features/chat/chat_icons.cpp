/*
 * Draws the chat's glyphs as vector shapes filled with a single colour. paint() maps the 24-unit
 * grid onto the target rectangle, then fills the path that chatIconPath() builds for the icon.
 * Since nothing is drawn with a pen, lines pass through stroked() first to become shapes that can
 * be filled, and the parts are mostly merged with united(). No path is cached, so each paint
 * builds its glyph anew.
 */
#include "app/features/chat/chat_icons.h"

#include "packages/design_system/foundation/icon_paths.h"

#include <QPainter>

namespace {

using IconPaths::circle;
using IconPaths::polyline;
using IconPaths::rounded;
using IconPaths::stroked;

// Returned without stroking, so the cone is filled solid; both volume icons build on it.
QPainterPath speakerCone()
{
    QPainterPath cone = polyline({ { 3, 9 }, { 7, 9 }, { 12, 4.5 }, { 12, 19.5 }, { 7, 15 }, { 3, 15 } });
    cone.closeSubpath();
    return cone;
}

QPainterPath bookmark()
{
    // The points stop at the lower left tip (6, 21). Closing the path adds the left edge back up
    // to (6, 3.5), which would otherwise be missing from the stroked outline. The notch at (12,
    // 17) sits 4 units above the two tips.
    QPainterPath outline = polyline({ { 6, 3.5 }, { 18, 3.5 }, { 18, 21 }, { 12, 17 }, { 6, 21 } });
    outline.closeSubpath();
    return stroked(outline, 2.0, Qt::FlatCap, Qt::MiterJoin);
}

QPainterPath chatIconPath(ChatIcon icon)
{
    switch (icon) {
    case ChatIcon::add:
        // The two bars overlap at the centre, and united() merges them into one outline, so the
        // crossing is filled whatever the fill rule.
        return stroked(polyline({ { 12, 4.5 }, { 12, 19.5 } }), 2.4)
            .united(stroked(polyline({ { 4.5, 12 }, { 19.5, 12 } }), 2.4));
    case ChatIcon::keyboard: {
        // The keys can simply be appended because they touch neither each other nor the frame.
        // Columns start at x = 5, 8, 11, 14 and 17, so the last key ends at 18.8, inside the
        // frame's inner edge at 20.6. The second row ends at y = 13.1, above the space bar at
        // 14.4.
        QPainterPath path = stroked(rounded(QRectF(2.5, 5.5, 19, 13), 2.0), 1.8);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 5; ++col)
                path.addRect(QRectF(5.0 + col * 3.0, 8.3 + row * 3.0, 1.8, 1.8));
        }
        path.addRoundedRect(QRectF(8.0, 14.4, 8.0, 1.8), 0.6, 0.6);
        return path;
    }
    case ChatIcon::arrowUpward:
        return stroked(polyline({ { 12, 20 }, { 12, 4.5 } }), 2.2)
            .united(stroked(polyline({ { 5.5, 11 }, { 12, 4.5 }, { 18.5, 11 } }), 2.2));
    case ChatIcon::refresh: {
        QPainterPath arc;
        // Qt measures arc angles counter-clockwise from three o'clock. Starting at 60 and sweeping
        // 300 ends at 360, which leaves the gap for the arrow head at the upper right. Without
        // arcMoveTo(), arcTo() would first draw a line from the path's origin to the start of the
        // arc.
        arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
        arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 300);
        QPainterPath head = polyline({ { 14.2, 3.6 }, { 19.2, 4.6 }, { 17.6, 9.4 } });
        return stroked(arc, 2.0).united(stroked(head, 2.0));
    }
    case ChatIcon::volumeUp: {
        QPainterPath waves;
        // Both waves are centred on three o'clock: -50 + 100 ends at 50, and -55 + 110 ends at 55.
        // The second arcMoveTo() begins a new subpath, so no line joins the two waves.
        waves.arcMoveTo(QRectF(9, 8, 8, 8), -50);
        waves.arcTo(QRectF(9, 8, 8, 8), -50, 100);
        waves.arcMoveTo(QRectF(8, 4.5, 13, 15), -55);
        waves.arcTo(QRectF(8, 4.5, 13, 15), -55, 110);
        return speakerCone().united(stroked(waves, 1.9));
    }
    case ChatIcon::volumeOff:
        return speakerCone()
            .united(stroked(polyline({ { 15, 9 }, { 21, 15 } }), 2.0))
            .united(stroked(polyline({ { 21, 9 }, { 15, 15 } }), 2.0));
    case ChatIcon::thumbDown: {
        QPainterPath hand = polyline({ { 9.5, 4 }, { 18, 4 }, { 18, 14 }, { 12.5, 20.5 }, { 11, 19.5 }, { 12, 15 },
            { 4.5, 15 }, { 3.5, 13.5 }, { 6, 5.5 } });
        hand.closeSubpath();
        return stroked(hand, 1.9).united(rounded(QRectF(19.5, 4, 2.5, 10), 0.8));
    }
    case ChatIcon::deleteOutline: {
        // The can is left open at the top because the lid is a stroke of its own. That lid is 1.9
        // thick around y = 6.5 and reaches down to 7.45, just above the flat wall ends at 7.5.
        QPainterPath can = polyline({ { 6.5, 7.5 }, { 7.5, 20.5 }, { 16.5, 20.5 }, { 17.5, 7.5 } });
        return stroked(can, 1.9, Qt::FlatCap, Qt::MiterJoin)
            .united(stroked(polyline({ { 4.5, 6.5 }, { 19.5, 6.5 } }), 1.9))
            .united(stroked(polyline({ { 9.5, 6.5 }, { 10, 3.8 }, { 14, 3.8 }, { 14.5, 6.5 } }), 1.6));
    }
    case ChatIcon::bookmarkAdd:
        return bookmark()
            .united(stroked(polyline({ { 12, 7.5 }, { 12, 13.5 } }), 1.8))
            .united(stroked(polyline({ { 9, 10.5 }, { 15, 10.5 } }), 1.8));
    case ChatIcon::bookmarkRemove:
        return bookmark().united(stroked(polyline({ { 9, 10.5 }, { 15, 10.5 } }), 1.8));
    case ChatIcon::photoLibrary: {
        // Only the two edges that show beside the front picture are drawn. The glyph is one flat
        // fill, so the front could not hide a full frame behind it.
        QPainterPath back = stroked(polyline({ { 3, 7 }, { 3, 21 }, { 17, 21 } }), 1.8, Qt::FlatCap, Qt::MiterJoin);
        QPainterPath front = stroked(rounded(QRectF(7, 3, 14, 14), 1.5), 1.8);
        QPainterPath hills = polyline({ { 9.5, 14.5 }, { 12.5, 10.5 }, { 14.5, 13 }, { 16, 11.5 }, { 18.5, 14.5 } });
        hills.closeSubpath();
        return back.united(front).united(hills).united(circle({ 16.5, 7.3 }, 1.3));
    }
    case ChatIcon::cameraAlt: {
        QPainterPath body = polyline(
            { { 2.5, 7 }, { 7, 7 }, { 9, 4.5 }, { 15, 4.5 }, { 17, 7 }, { 21.5, 7 }, { 21.5, 19.5 }, { 2.5, 19.5 } });
        body.closeSubpath();
        return stroked(body, 1.8, Qt::FlatCap, Qt::RoundJoin).united(stroked(circle({ 12, 13 }, 3.8), 1.8));
    }
    case ChatIcon::brokenImage: {
        // The frame is split into two halves, leaving gaps at y 13 to 17 on the left and 11 to 15
        // on the right. The crack ends in the middle of them, at y = 15 and y = 13. Flat caps keep
        // the gaps from shrinking.
        QPainterPath frame = polyline({ { 3, 13 }, { 3, 3 }, { 21, 3 }, { 21, 11 } });
        QPainterPath lower = polyline({ { 21, 15 }, { 21, 21 }, { 3, 21 }, { 3, 17 } });
        QPainterPath crack = polyline({ { 3, 15 }, { 8, 11 }, { 12, 14 }, { 16, 10 }, { 21, 13 } });
        return stroked(frame, 1.8, Qt::FlatCap).united(stroked(lower, 1.8, Qt::FlatCap)).united(stroked(crack, 1.8));
    }
    case ChatIcon::copy: {
        QPainterPath back = polyline({ { 4.5, 16.5 }, { 4.5, 3.5 }, { 15, 3.5 } });
        return stroked(rounded(QRectF(8.5, 7, 11, 14), 1.5), 1.9).united(stroked(back, 1.9, Qt::FlatCap));
    }
    case ChatIcon::check:
        return stroked(polyline({ { 4.5, 12.5 }, { 9.5, 17.5 }, { 19.5, 7 } }), 2.4);
    }
    // Every ChatIcon value returns from its own case, so this is reached only by a number outside
    // the enum, and the empty path paints nothing. Leaving out a default label lets compilers warn
    // when a new icon has no case.
    return {};
}

} // namespace

void ChatIcons::paint(QPainter& painter, const QRectF& rect, ChatIcon icon, const QColor& color)
{
    // The hint, the shift and the scale stay inside this save and restore pair, so the caller's
    // painter comes back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Stroke widths scale with the shape: in a 22-pixel square the factor is 22 / 24, about 0.92,
    // and a stroke of 2.0 comes out about 1.8 pixels wide. Width and height scale separately, so a
    // rectangle that is not square stretches the glyph.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    painter.fillPath(chatIconPath(icon), color);
    painter.restore();
}
