#pragma once

#include <QWidget>

class AnimationController;

// The indeterminate busy ring: an arc that grows, shrinks and turns.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    // The defaults are the standard spinner: a 4-wide stroke in a 36-wide square.
    explicit CircularProgressIndicator(
        const QColor& color, double strokeWidth = 4.0, double diameter = 36.0, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    double m_strokeWidth;
    double m_diameter;
    AnimationController* m_controller;
};
