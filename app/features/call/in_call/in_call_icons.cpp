/*
 * Paints the in-call icons from three sources: the shared material icons, the call screen's icons
 * and the paths drawn here. InCallIcons::paint() tries them in that order, then scales the local
 * path from a 24 by 24 grid to the wanted rect and fills it. The badge widget goes through the
 * same function, so an icon looks alike wherever it is used.
 */
#include "app/features/call/in_call/in_call_icons.h"

#include "app/features/call/in_call/in_call_style.h"
#include "app/features/call/views/call_icons.h"
#include "packages/design_system/foundation/icon_paths.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace {

// No value means the icon has no material counterpart, and paint() goes on to the other sources.
std::optional<MaterialIcon> inCallShared(InCallIcon icon)
{
    switch (icon) {
    case InCallIcon::timer:
        return MaterialIcon::timer;
    case InCallIcon::close:
        return MaterialIcon::close;
    case InCallIcon::check:
        return MaterialIcon::check;
    case InCallIcon::info:
        return MaterialIcon::info_rounded;
    case InCallIcon::error:
        return MaterialIcon::error_outline;
    default:
        return std::nullopt;
    }
}

// Coordinates lie on a 24 by 24 grid with y pointing down. The result is filled and never outlined
// with a pen, so lines are first turned into shapes by stroked(), whose second argument is the
// line width in grid units.
QPainterPath inCallPath(InCallIcon icon)
{
    using namespace IconPaths;
    QPainterPath path;
    switch (icon) {
    case InCallIcon::camera:
        return IconPaths::camera(1.9);
    case InCallIcon::flag: {
        QPainterPath banner = polyline({ { 6, 4 }, { 18.5, 4 }, { 16, 8.5 }, { 18.5, 13 }, { 6, 13 } });
        banner.closeSubpath();
        path = banner;
        // The banner is a closed, solid shape, while the pole is a line and needs stroking.
        path.addPath(stroked(polyline({ { 6, 3.5 }, { 6, 21 } }), 2.0));
        return path;
    }
    case InCallIcon::block: {
        path = ring({ 12, 12 }, 8.5, 2.0);
        path.addPath(stroked(polyline({ { 6, 18 }, { 18, 6 } }), 2.0));
        return path;
    }
    case InCallIcon::history: {
        QPainterPath arc;
        const QRectF box(4, 4, 16, 16);
        // Qt measures angles counterclockwise from three o'clock. The arc starts at 160 degrees
        // and runs 320 clockwise to 200, which leaves a gap of 40 degrees on the left for the
        // arrow head. Moving to the start first avoids a line leading into the arc.
        arc.arcMoveTo(box, 160);
        arc.arcTo(box, 160, -320);
        path = stroked(arc, 1.9);
        path.addPath(stroked(polyline({ { 2.5, 9.5 }, { 4.4, 13 }, { 7, 10.5 } }), 1.9));
        path.addPath(stroked(polyline({ { 12, 8 }, { 12, 12.5 }, { 15, 14.5 } }), 1.9));
        return path;
    }
    case InCallIcon::send:
        // Shaft and head meet at (12, 5) and are merged into a single outline.
        return stroked(polyline({ { 12, 19.5 }, { 12, 5 } }), 2.2)
            .united(stroked(polyline({ { 6, 11 }, { 12, 5 }, { 18, 11 } }), 2.2));
    case InCallIcon::inbox: {
        QPainterPath tray = polyline({ { 3.5, 13 }, { 3.5, 19.5 }, { 20.5, 19.5 }, { 20.5, 13 } });
        path = stroked(tray, 1.9);
        path.addPath(stroked(polyline({ { 3.5, 13 }, { 6.5, 4.5 }, { 17.5, 4.5 }, { 20.5, 13 } }), 1.9));
        path.addPath(stroked(
            polyline({ { 3.5, 13 }, { 8.5, 13 }, { 9.5, 15.5 }, { 14.5, 15.5 }, { 15.5, 13 }, { 20.5, 13 } }), 1.9));
        return path;
    }
    case InCallIcon::shuffle:
        path = stroked(polyline({ { 3.5, 7 }, { 8, 7 }, { 16, 17 }, { 20, 17 } }), 1.9);
        path.addPath(stroked(polyline({ { 3.5, 17 }, { 8, 17 }, { 16, 7 }, { 20, 7 } }), 1.9));
        path.addPath(stroked(polyline({ { 17.5, 4.5 }, { 20.2, 7 }, { 17.5, 9.5 } }), 1.9));
        path.addPath(stroked(polyline({ { 17.5, 14.5 }, { 20.2, 17 }, { 17.5, 19.5 } }), 1.9));
        return path;
    case InCallIcon::dragGrip:
        // Two columns of three dots.
        for (const double x : { 9.0, 15.0 }) {
            for (const double y : { 6.0, 12.0, 18.0 })
                path.addEllipse(QPointF(x, y), 1.8, 1.8);
        }
        return path;
    case InCallIcon::message: {
        QPainterPath bubble = rounded(QRectF(3, 3.5, 18, 13.5), 2.5);
        path = stroked(bubble, 1.9);
        path.addPath(stroked(polyline({ { 7, 17 }, { 7, 21 }, { 11.5, 17 } }), 1.9));
        path.addPath(stroked(polyline({ { 7.5, 8.5 }, { 16.5, 8.5 } }), 1.7));
        path.addPath(stroked(polyline({ { 7.5, 12 }, { 13.5, 12 } }), 1.7));
        return path;
    }
    case InCallIcon::chevronRight:
        return stroked(polyline({ { 9, 5.5 }, { 15.5, 12 }, { 9, 18.5 } }), 2.4);
    // An icon without a drawing here yields an empty path, so nothing is painted for it.
    default:
        return path;
    }
}

// The red-tinted circle with its icon.
class InCallBadge final : public QWidget {
public:
    InCallBadge(InCallIcon icon, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const InCallStyle& style = InCallStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.dangerTint);
        painter.drawEllipse(rect());
        // A 28-pixel icon centred in the 64-pixel circle: (64 - 28) / 2 = 18.
        InCallIcons::paint(painter, QRectF(18, 18, 28, 28), m_icon, style.danger);
    }

private:
    InCallIcon m_icon;
};

} // namespace

void InCallIcons::paint(QPainter& painter, const QRectF& rect, InCallIcon icon, const QColor& color)
{
    if (const std::optional<MaterialIcon> shared = inCallShared(icon)) {
        MaterialIcons::paint(painter, rect, *shared, color);
        return;
    }
    // These two are drawn by the call icons; inCallPath() has no case for them, so without this
    // branch they would stay blank.
    if (icon == InCallIcon::chatBubble || icon == InCallIcon::chevronLeft) {
        CallIcons::paint(painter, rect,
            icon == InCallIcon::chatBubble ? CallIcon::chat_bubble_outline : CallIcon::chevron_left, color);
        return;
    }
    // Saving and restoring keeps the transform, pen and brush from leaking into the caller's later
    // drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Follows the translation, so the grid's origin lands on the rect's corner. An 18 by 18 rect
    // scales by 0.75 and puts the grid centre (12, 12) at (9, 9) inside it; a rect that is not
    // square stretches the icon.
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(inCallPath(icon));
    painter.restore();
}

// The parent owns the badge; with a null parent that falls to the caller.
QWidget* InCallIcons::badge(InCallIcon icon, QWidget* parent)
{
    return new InCallBadge(icon, parent);
}
