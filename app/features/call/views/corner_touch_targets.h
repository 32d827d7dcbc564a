#pragma once

#include "app/features/call/views/pip_corner.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <optional>

class QWidget;

// The invisible places the floating video window can be sent to with a click: one for the top
// corner it is not in. The one the room highlights shows itself as a soft white frame.
class CornerTouchTargets {
public:
    struct Target {
        PiPCorner corner;
        QRectF rect;
    };

    static constexpr double kWidth = 200.0;
    static constexpr double kHeight = 240.0;

    // Where the targets go on a screen of size with topInset of safe area, in corner order.
    static QList<Target> targets(const QSizeF& screen, PiPCorner current, double topInset = 0.0);

    // Builds the targets on parent (placed and kept placed as it resizes), on top of its children.
    static QList<QWidget*> build(QWidget* parent, PiPCorner current, std::function<void(PiPCorner)> onCornerTap,
        std::optional<PiPCorner> highlightedCorner, double topInset = 0.0);
};
