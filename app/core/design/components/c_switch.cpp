#include "app/core/design/components/c_switch.h"

#include "app/core/design/components/c_colors.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/curves.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QSize kSize(52, 32);
constexpr double kSwitchPadding = 2;
constexpr double kThumb = 28;

QColor trackFor(bool on)
{
    return argb(on ? CColors::magenta : CColors::line);
}

QColor blend(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF(), t)),
        static_cast<float>(lerp(a.greenF(), b.greenF(), t)), static_cast<float>(lerp(a.blueF(), b.blueF(), t)),
        static_cast<float>(lerp(a.alphaF(), b.alphaF(), t)));
}

} // namespace

CSwitch::CSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_onChanged(std::move(onChanged))
    , m_controller(new AnimationController(kAnimationMs, this))
    , m_fromPosition(value ? 1.0 : 0.0)
    , m_fromColor(trackFor(value))
{
    setFixedSize(kSize);
    setCursor(Qt::PointingHandCursor);
    m_controller->setValue(1.0);
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void CSwitch::setValue(bool value)
{
    if (value == m_value)
        return;
    // Start from wherever the thumb and the track stand, as a change mid-way would.
    m_fromPosition = thumbPosition();
    m_fromColor = trackColor();
    m_value = value;
    m_controller->forward(0.0);
    update();
}

double CSwitch::thumbPosition() const
{
    const double target = m_value ? 1.0 : 0.0;
    return lerp(m_fromPosition, target, Curves::easeOutCubic.transform(m_controller->value()));
}

QColor CSwitch::trackColor() const
{
    return blend(m_fromColor, trackFor(m_value), m_controller->value());
}

void CSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

    const double travel = width() - 2 * kSwitchPadding - kThumb;
    const QRectF thumb(kSwitchPadding + travel * thumbPosition(), kSwitchPadding, kThumb, kThumb);
    BoxShadow::paint(painter, thumb, kThumb / 2, { BoxShadow { argb(CColors::thumbShadow), QPointF(0, 2), 4, 0 } });
    painter.setBrush(argb(CColors::white));
    painter.drawEllipse(thumb);
}

void CSwitch::mousePressEvent(QMouseEvent* event)
{
    m_tap.press(event);
}

void CSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tap.release(event, this))
        return;
    HapticFeedback::lightImpact();
    if (m_onChanged)
        m_onChanged(!m_value);
}
