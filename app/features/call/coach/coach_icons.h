#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The icons of the coach's cards, on the 24-unit grid of the app's icon set.
enum class CoachIcon {
    auto_awesome, // sparkles
    lightbulb_outline,
    favorite,
    chat_bubble_outline,
    star,
    arrow_upward,
};

class CoachIcons {
public:
    // Paints icon filling the square rect.
    static void paint(QPainter& painter, const QRectF& rect, CoachIcon icon, const QColor& color);
};
