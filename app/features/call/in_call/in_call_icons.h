#pragma once

#include <QColor>

class QPainter;
class QRectF;
class QWidget;

// The icons of the in-call features' views, on the 24-unit grid of the app's icon set.
enum class InCallIcon {
    camera,
    timer,
    flag,
    block,
    history,
    send,
    inbox,
    shuffle,
    dragGrip,
    chatBubble,
    message,
    chevronLeft,
    chevronRight,
    close,
    check,
    info,
    error,
};

class InCallIcons {
public:
    // Paints icon filling the square rect.
    static void paint(QPainter& painter, const QRectF& rect, InCallIcon icon, const QColor& color);
    // A round red-tinted badge holding icon in red, as the report and block panels show it.
    static QWidget* badge(InCallIcon icon, QWidget* parent = nullptr);
};
