/*
 * Draws an arc whose two ends chase each other round a circle. The controller's value is the
 * single moving input: a change asks for a repaint, and paintEvent works out the whole arc from
 * it, so no angle is kept between frames. Showing the widget starts the cycle and hiding it stops
 * it.
 */
#include "packages/design_system/foundation/circular_progress_indicator.h"

#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QPainter>

#include <cmath>

namespace {
// One turn of the pattern: four strokes, each growing for half its time and shrinking for the
// other half, each starting where the last one left off.
constexpr qint64 kPeriodMs = 5332;
constexpr int kStrokes = 4;
constexpr double kMaxSweepDegrees = 270.0;
} // namespace

CircularProgressIndicator::CircularProgressIndicator(
    const QColor& color, double strokeWidth, double diameter, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_strokeWidth(strokeWidth)
    , m_diameter(diameter)
    , m_controller(new AnimationController(kPeriodMs, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void CircularProgressIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize CircularProgressIndicator::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_diameter));
    return { side, side };
}

void CircularProgressIndicator::showEvent(QShowEvent*)
{
    m_controller->repeat();
}

void CircularProgressIndicator::hideEvent(QHideEvent*)
{
    m_controller->stop();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*)
{
    const double t = m_controller->value();
    // At t = 0.125 strokeT is 0.5, so head is 1 and tail 0: the arc has its full 270 degrees. In
    // the second half tail catches up.
    const double strokeT = std::fmod(t * kStrokes, 1.0);
    const int stroke = static_cast<int>(t * kStrokes) % kStrokes;
    const double head = Curves::fastOutSlowIn.transform(std::min(1.0, strokeT * 2.0));
    const double tail = Curves::fastOutSlowIn.transform(std::max(0.0, strokeT * 2.0 - 1.0));
    // Head and tail meet between strokes; the minimum of 2 degrees keeps a dot in sight.
    const double sweep = std::max(2.0, (head - tail) * kMaxSweepDegrees);
    // A finished stroke adds 270 degrees, just where its tail ended, so the next one starts there.
    const double start = -90.0 + 360.0 * t * 1.7 + stroke * kMaxSweepDegrees + tail * kMaxSweepDegrees;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // The pen straddles the arc, so a 4-wide stroke needs 2 on each side.
    const double inset = m_strokeWidth / 2.0;
    const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles anticlockwise in sixteenths of a degree; the ring turns clockwise.
    painter.drawArc(arc, static_cast<int>(-start * 16), static_cast<int>(-sweep * 16));
}
