/*
 * Draws a slider with two thumbs and turns mouse drags into pairs of whole years. A press picks
 * the nearer thumb and moves it at once, later moves go through the same dragTo, and a release
 * lets the thumb go. Painting and hit testing use xForValue and dragging uses its inverse,
 * valueForX, so they agree on where a year sits. The callback runs from dragTo alone: setWindow
 * and setValues just store and repaint.
 */
#include "app/features/connect/home/age_range_slider.h"

#include "app/features/connect/home/connect_home_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

AgeRangeSlider::AgeRangeSlider(std::function<void(int, int)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("ageSlider"));
    setFixedHeight(kThumb + 12);
    setCursor(Qt::PointingHandCursor);
}

QSize AgeRangeSlider::sizeHint() const
{
    return { 300, kThumb + 12 };
}

// Leaves the current values as they are, so setValues comes after it when both change.
void AgeRangeSlider::setWindow(int low, int high)
{
    m_low = low;
    // At least one year wide, or xForValue would divide by zero.
    m_high = std::max(high, low + 1);
    update();
}

void AgeRangeSlider::setValues(double start, double end)
{
    m_start = std::clamp(start, double(m_low), double(m_high));
    m_end = std::clamp(end, double(m_low), double(m_high));
    update();
}

double AgeRangeSlider::xForValue(double value) const
{
    // The track runs between the thumb centres at either end: at a width of 300, 18 and 65 sit at
    // x = 11 and x = 289.
    const double left = kThumb / 2.0;
    const double track = width() - kThumb;
    return left + (value - m_low) / double(m_high - m_low) * track;
}

double AgeRangeSlider::valueForX(double x) const
{
    const double track = std::max(1.0, double(width() - kThumb));
    const double fraction = std::clamp((x - kThumb / 2.0) / track, 0.0, 1.0);
    // One division per year.
    return std::round(m_low + fraction * (m_high - m_low));
}

void AgeRangeSlider::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(s.chipFill);
    p.drawRoundedRect(QRectF(kThumb / 2.0, y - 2, width() - kThumb, 4), 2, 2);
    p.setBrush(s.accent);
    const double a = xForValue(m_start);
    const double b = xForValue(m_end);
    p.drawRoundedRect(QRectF(a, y - 2, std::max(0.0, b - a), 4), 2, 2);
    for (double x : { a, b }) {
        p.setBrush(s.accent);
        p.setPen(QPen(s.buttonLabel.color, 2));
        p.drawEllipse(QPointF(x, y), kThumb / 2.0 - 1, kThumb / 2.0 - 1);
    }
}

// With both thumbs at 65, a press to their left takes the start thumb, the one that can still
// move.
void AgeRangeSlider::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    const double toStart = std::abs(x - xForValue(m_start));
    const double toEnd = std::abs(x - xForValue(m_end));
    // Thumbs on top of each other: the side the press is on decides.
    if (toStart == toEnd)
        m_dragging = x < xForValue(m_start) ? Thumb::start : Thumb::end;
    else
        m_dragging = toStart < toEnd ? Thumb::start : Thumb::end;
    dragTo(x);
}

void AgeRangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging != Thumb::none)
        dragTo(event->position().x());
}

void AgeRangeSlider::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = Thumb::none;
}

void AgeRangeSlider::dragTo(double x)
{
    const double value = valueForX(x);
    double start = m_start;
    double end = m_end;
    // A thumb stops at the other one: with 30 to 40, dragging the start to 45 gives 40 to 40.
    if (m_dragging == Thumb::start)
        start = std::min(value, end);
    else
        end = std::max(value, start);
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    update();
    // setValues may have left the other end fractional, so both are rounded: 40.4 is reported as
    // 40.
    if (m_onChanged)
        m_onChanged(int(std::lround(start)), int(std::lround(end)));
}
