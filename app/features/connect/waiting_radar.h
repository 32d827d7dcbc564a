#pragma once

#include <QColor>
#include <QWidget>

// The searching view's radar: a soft glow, three ripple rings and a pulsing disc with a person
// search glyph. It repaints only when one of its three animation inputs changed.
class WaitingRadar : public QWidget {
    Q_OBJECT
public:
    WaitingRadar(int size, int disc, const QColor& brand, const QColor& brandLight, QWidget* parent = nullptr);

    // The disc's scale (1.0 to 1.15), the ripple's value and the glow's shimmer (each 0 to 1).
    void setPulse(double scale);
    void setRipple(double value);
    void setShimmer(double value);
    double pulse() const { return m_pulse; }
    double ripple() const { return m_ripple; }
    double shimmer() const { return m_shimmer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setInput(double& field, double value);

    int m_disc;
    QColor m_brand;
    QColor m_brandLight;
    double m_pulse = 1.0;
    double m_ripple = 0.0;
    double m_shimmer = 0.0;
};
