#include "app/widgets/cyberpunk_background.h"

#include "app/widgets/cyberpunk_background_painter.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QPainter>

namespace {
// The motion is slow and faint: thirty frames a second are plenty and halve the cost.
constexpr qint64 kFrameIntervalMs = 33;
} // namespace

CyberpunkBackground::CyberpunkBackground(
    const QColor& primaryColor, const QColor& secondaryColor, double intensity, QWidget* parent)
    : QWidget(parent)
    , m_primaryColor(primaryColor)
    , m_secondaryColor(secondaryColor)
    , m_intensity(intensity)
    , m_controller(new AnimationController(kLoopMs, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_controller->setFrameInterval(kFrameIntervalMs);
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_controller->repeat();
}

double CyberpunkBackground::value() const
{
    return m_controller->value();
}

void CyberpunkBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CyberpunkBackgroundPainter(m_controller->value(), m_secondaryColor, m_intensity).paint(painter, QSizeF(size()));
}

// Out of sight the loop holds still, and picks up where it stopped when shown again.
void CyberpunkBackground::showEvent(QShowEvent*)
{
    m_controller->setPaused(false);
}

void CyberpunkBackground::hideEvent(QHideEvent*)
{
    m_controller->setPaused(true);
}
