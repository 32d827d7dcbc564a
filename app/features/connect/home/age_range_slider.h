#pragma once

#include <QWidget>

#include <functional>

// A slider with two thumbs over the whole years low to high. Dragging a thumb reports both ends,
// rounded to whole years, on every change; the ends may meet but never cross.
class AgeRangeSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumb = 22;

    explicit AgeRangeSlider(std::function<void(int start, int end)> onChanged, QWidget* parent = nullptr);

    void setWindow(int low, int high);
    // Shown clamped into the window.
    void setValues(double start, double end);
    int low() const { return m_low; }
    int high() const { return m_high; }
    double start() const { return m_start; }
    double end() const { return m_end; }
    // Where a value sits along the track, in this widget's coordinates.
    double xForValue(double value) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double valueForX(double x) const;
    void dragTo(double x);

    std::function<void(int, int)> m_onChanged;
    int m_low = 18;
    int m_high = 65;
    double m_start = 18;
    double m_end = 65;
    enum class Thumb { none, start, end };
    Thumb m_dragging = Thumb::none;
};
