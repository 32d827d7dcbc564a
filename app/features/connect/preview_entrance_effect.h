#pragma once

#include <QGraphicsEffect>

// Draws a widget faded and scaled about its centre: the group preview's entrance. A scale above 1
// (an elastic overshoot) draws past the widget.
class PreviewEntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PreviewEntranceEffect(QObject* parent = nullptr);

    void setEntrance(double opacity, double scale);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_opacity = 0;
    double m_scale = 0;
};
