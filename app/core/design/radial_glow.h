#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;
class QSizeF;

// The soft background of the main screens (profile, inbox, results): a brand-magenta glow from
// the upper right and a deeper one from the lower left, a little stronger in the dark palette.
// It holds nothing: each paint reads the palette again, once per glow.
class RadialGlow {
public:
    enum class Form { standard, compact };

    struct Glow {
        // In alignment coordinates: (-1, -1) the top-left corner, (1, 1) the bottom-right.
        QPointF centre;
        // A fraction of the shorter side.
        double radius;
        QColor colour;
    };

    // The two glows in the order they are drawn, with the palette in effect now.
    static QList<Glow> glows(Form form = Form::standard);
    // Fills the area (0, 0, size) with the two glows; an empty area gets nothing.
    static void paint(QPainter& painter, const QSizeF& size, Form form = Form::standard);
};
