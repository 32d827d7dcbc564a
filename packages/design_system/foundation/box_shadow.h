#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;
class QRectF;

// A shadow cast by a box: its colour, offset, softness (blur radius) and growth (spread).
struct BoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0.0;
    double spreadRadius = 0.0;

    // The Gaussian sigma that a blur radius stands for.
    double blurSigma() const { return blurRadius > 0.0 ? blurRadius * 0.57735 + 0.5 : 0.0; }

    bool operator==(const BoxShadow&) const = default;

    // Paints shadows, first to last, under a box with rounded corners of radius.
    static void paint(QPainter& painter, const QRectF& box, double radius, const QList<BoxShadow>& shadows);
    // How far the shadows reach beyond box, as the rectangle that holds box and every shadow.
    static QRectF extent(const QRectF& box, const QList<BoxShadow>& shadows);
};
