/*
 * Paints an animated background: a slowly shifting diagonal gradient with glowing dots that drift
 * upwards. The particles get their random traits once, in the constructor, and are not changed by
 * painting; each frame computes position and opacity from those traits and the current value of
 * two endlessly repeating controllers. Every tick of either controller requests a repaint.
 */
#include "app/features/account/notification_backdrop.h"

#include "app/core/random/random_source.h"
#include "app/features/account/notification_permission_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

// Alpha is not blended, so the result is opaque whatever the inputs' alpha.
QColor backdropMix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t);
}

} // namespace

NotificationBackdrop::NotificationBackdrop(RandomSource& random, QWidget* parent)
    : QWidget(parent)
    // Forward and back: one loop of twice the duration, folded in paintEvent.
    , m_gradient(new AnimationController(2 * kGradientMs, this))
    , m_float(new AnimationController(kFloatMs, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each particle takes five draws in a fixed order, so a source that repeats its sequence gives
    // the same field again. Adding or moving a draw changes every later particle.
    for (int i = 0; i < kParticleCount; ++i) {
        m_particles.append({
            .x = random.nextDouble(),
            .size = 4.0 + random.nextDouble() * 6.0,
            .speed = 0.3 + random.nextDouble() * 0.5,
            .opacity = 0.1 + random.nextDouble() * 0.2,
            .phase = random.nextDouble(),
        });
    }
    connect(m_gradient, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_float, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_gradient->repeat();
    m_float->repeat();
}

// Fades in over the first tenth of the climb, holds, then fades out over the last fifth: progress
// 0.05 and 0.9 both give half the base opacity. The clamp stops the result going negative past 1.
double NotificationBackdrop::particleAlpha(double progress, double baseOpacity)
{
    if (progress < 0.1)
        return baseOpacity * progress / 0.1;
    if (progress <= 0.8)
        return baseOpacity;
    return baseOpacity * std::max(0.0, (1.0 - progress) / 0.2);
}

void NotificationBackdrop::paintEvent(QPaintEvent*)
{
    const NotificationPermissionStyle& s = NotificationPermissionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const double loop = m_gradient->value();
    // Folds the loop into a there-and-back movement: loop values 0.25 and 0.75 both give 0.5
    // before easing, and the ends meet at 0, so the repeat shows no jump.
    const double t = Curves::easeInOut.transform(loop < 0.5 ? loop * 2 : 2 - loop * 2);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    // The first stop itself moves from 0 to 0.2 as t grows; the area before it is filled with its
    // colour.
    gradient.setColorAt(0.2 * t, backdropMix(s.gradientFirstFrom, s.gradientFirstTo, t));
    gradient.setColorAt(1.0, backdropMix(s.gradientSecondFrom, s.gradientSecondTo, t));
    painter.fillRect(rect(), gradient);

    const double cycle = m_float->value();
    painter.setPen(Qt::NoPen);
    for (const FloatingParticle& p : std::as_const(m_particles)) {
        // The fractional part is how far the particle has climbed, and phase staggers the starts.
        // With cycle 0.5, speed 0.4 and phase 0.7 the sum is 1.3, so progress is 0.3.
        const double progress = std::fmod(cycle * p.speed * 3.0 + p.phase, 1.0);
        const double alpha = particleAlpha(progress, p.opacity);
        if (alpha <= 0.0)
            continue;
        // Starts one particle size below the bottom edge and ends one above the top. For height
        // 600 and size 10, progress 0 gives 610 and progress 1 gives -10.
        const double y = height() + p.size - progress * (height() + 2 * p.size);
        // Sways up to 18 pixels to either side, two full waves per climb, offset by phase so the
        // particles do not swing in step.
        const double x = p.x * width() + std::sin(progress * 2 * M_PI * 2 + p.phase * 6.28) * 18.0;
        const double glow = p.size * 1.8;
        QRadialGradient halo(QPointF(x, y), glow);
        QColor inner = s.particle;
        inner.setAlphaF(static_cast<float>(alpha * 0.6));
        // The rim keeps the particle's own colour with zero alpha, so the halo fades out without
        // shifting towards another hue.
        QColor outer = s.particle;
        outer.setAlphaF(0.0f);
        halo.setColorAt(0, inner);
        halo.setColorAt(1, outer);
        painter.setBrush(halo);
        painter.drawEllipse(QPointF(x, y), glow, glow);
        QColor dot = s.particle;
        dot.setAlphaF(static_cast<float>(alpha));
        painter.setBrush(dot);
        painter.drawEllipse(QPointF(x, y), p.size / 2, p.size / 2);
    }
}
