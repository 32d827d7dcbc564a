#pragma once

#include "packages/design_system/foundation/box_shadow.h"

#include <QMargins>
#include <QWidget>

class QPainter;
class QPainterPath;
class QPen;

// Corner radii of a box, each in logical pixels.
struct BorderRadius {
    double topLeft = 0.0;
    double topRight = 0.0;
    double bottomRight = 0.0;
    double bottomLeft = 0.0;

    static constexpr BorderRadius all(double r) { return { r, r, r, r }; }
    static constexpr BorderRadius top(double r) { return { r, r, 0, 0 }; }
    static constexpr BorderRadius left(double r) { return { r, 0, 0, r }; }

    bool operator==(const BorderRadius&) const = default;

    // The outline of rect with these corners.
    QPainterPath path(const QRectF& rect) const;
    // Strokes the outline of rect with pen so that the whole stroke lies inside rect.
    void strokeInside(QPainter& painter, const QRectF& rect, const QPen& pen) const;
};

// How a box looks: fill, an optional border drawn inside its edge, corners and shadows.
struct BoxDecoration {
    QColor color = Qt::transparent;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0.0;
    BorderRadius borderRadius;
    QList<BoxShadow> boxShadow;
};

// A child inside a decorated box, with padding inside the box and a margin around it. Shadows
// fall outside the box without taking space.
class DecoratedBox : public QWidget {
    Q_OBJECT
public:
    DecoratedBox(QWidget* child, const BoxDecoration& decoration, const QMargins& padding = {},
        const QMargins& margin = {}, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    const BoxDecoration& decoration() const { return m_decoration; }
    const QMargins& padding() const { return m_padding; }
    // The box itself, inside the margin.
    QRect boxRect() const { return rect().marginsRemoved(m_margin); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Paints under the fill, clipped to the box (the frosted backdrop of glass).
    virtual void paintBackdrop(QPainter& painter, const QPainterPath& shape);

private:
    QWidget* m_child;
    BoxDecoration m_decoration;
    QMargins m_padding;
    QMargins m_margin;
};
