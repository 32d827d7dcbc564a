#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The profile page's own drawn icons, on the 24-unit grid of the app's icons: the sign-out door,
// the edit pencil and the match-history clock.
class MeGlyphs {
public:
    enum class Glyph { logout, edit, history };

    // Paints glyph filling the square rect.
    static void paint(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color);
};
