#pragma once

#include <QColor>
#include <QWidget>

// A thin rounded bar filled to a fraction in one colour over a faint track.
class ThinProgressBar : public QWidget {
    Q_OBJECT
public:
    ThinProgressBar(double value, QColor fill, QColor track, QWidget* parent = nullptr);

    double value() const { return m_value; }
    QSize sizeHint() const override { return { 120, 4 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value;
    QColor m_fill;
    QColor m_track;
};
