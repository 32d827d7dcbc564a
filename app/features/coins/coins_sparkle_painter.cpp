/*
 * Makes random sparkles and draws them for one moment of an animation. dotFor() turns a particle
 * and the progress into a position, radius and alpha without keeping state, and paint() calls it
 * for each particle, so the same progress gives the same picture.
 */
#include "app/features/coins/coins_sparkle_painter.h"

#include "app/core/random/random_source.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// Added to a particle's distance over one period.
constexpr double kDrift = 15.0;
// Peak opacity: 0.8 * 255 gives an alpha of 204.
constexpr double kMaxAlpha = 0.8;
// The blur's sigma; the soft edge reaches about two sigmas past the disc.
constexpr double kBlurSigma = 1.5;

double between(RandomSource& random, double low, double high)
{
    return low + random.nextDouble() * (high - low);
}

} // namespace

SparkleParticle SparkleParticle::random(RandomSource& random)
{
    // The order of these draws matters: a repeatable source gives other sparkles when they are
    // swapped.
    SparkleParticle particle;
    particle.angle = between(random, 0.0, 2.0 * std::numbers::pi);
    particle.distance = between(random, 40.0, 70.0);
    particle.size = between(random, 2.0, 5.0);
    particle.speed = between(random, 0.5, 2.0);
    particle.phase = random.nextDouble();
    return particle;
}

SparklePainter::SparklePainter(double progress, QList<SparkleParticle> particles, QColor color)
    : m_progress(progress)
    , m_particles(std::move(particles))
    , m_color(std::move(color))
{
}

SparklePainter::Dot SparklePainter::dotFor(const SparkleParticle& particle, double progress, const QSizeF& size)
{
    // The fraction restarts at 1, where intensity is 0, so the jump back inwards is not seen.
    // Speed 1, progress 0.5 and phase 0.25 give t = 0.75, intensity 0.5, 11.25 of drift and alpha
    // 102.
    const double t = std::fmod(particle.speed * progress + particle.phase, 1.0);
    const double intensity = t < 0.5 ? 2.0 * t : 2.0 * (1.0 - t);
    const double r = particle.distance + kDrift * t;
    return Dot { QPointF(
                     size.width() / 2 + r * std::cos(particle.angle), size.height() / 2 + r * std::sin(particle.angle)),
        particle.size * intensity, static_cast<int>(std::lround(intensity * kMaxAlpha * 255.0)) };
}

void SparklePainter::paint(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const SparkleParticle& particle : m_particles) {
        const Dot dot = dotFor(particle, m_progress, size);
        if (dot.radius <= 0 || dot.alpha <= 0)
            continue;
        // The disc, softened at its edge as a blur of sigma 1.5 would.
        const double outer = dot.radius + 2 * kBlurSigma;
        // Radius 2 gives outer 5, solid up to 0.1 of it; below radius 1.5 the stop would be
        // negative and is clamped to 0.
        QRadialGradient glow(dot.centre, outer);
        QColor solid = m_color;
        solid.setAlpha(dot.alpha);
        QColor clear = m_color;
        clear.setAlpha(0);
        glow.setColorAt(0, solid);
        glow.setColorAt(std::max(0.0, (dot.radius - kBlurSigma) / outer), solid);
        glow.setColorAt(1, clear);
        painter.setBrush(glow);
        painter.drawEllipse(dot.centre, outer, outer);
    }
    painter.restore();
}
