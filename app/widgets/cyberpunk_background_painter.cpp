#include "app/widgets/cyberpunk_background_painter.h"

#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

// Every strength below is given for the intensity the app uses, 0.12, and scales linearly with it.
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kGlowSigma = 10.0;
constexpr double kGlowRadius = 1.8;
constexpr double kCoreRadius = 0.7;

// How far the glow breathes: 0 to 1 and back once per loop.
double breath(double t)
{
    return (std::sin(kTwoPi * t) + 1.0) / 2.0;
}

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(std::clamp(alpha, 0, 255));
    return color;
}

} // namespace

CyberpunkBackgroundPainter::CyberpunkBackgroundPainter(double t, const QColor& color, double intensity)
    : m_t(t)
    , m_color(color)
    , m_intensity(intensity)
{
}

double CyberpunkBackgroundPainter::glowAlpha(double t, double intensity)
{
    return 0.12 * intensity * easeInOutQuadClosed(breath(t));
}

CyberpunkBackgroundPainter::Particle CyberpunkBackgroundPainter::particle(
    int index, double t, const QSizeF& size, double intensity)
{
    const double path = std::fmod(static_cast<double>(index) / kParticleCount + 0.3 * t, 1.0);
    const double x = ((47 * index) % 100) / 100.0 * size.width() + 18.0 * std::sin(index + kTwoPi * t);
    const double y = easeInOutQuadClosed(path) * size.height();
    const double strength = intensity * easeInOutQuadClosed(std::min({ 5.0 * path, 1.0, 5.0 * (1.0 - path) }));
    return Particle { QPointF(x, y), strength, static_cast<int>(std::lround(strength * 0.15 * 255)),
        static_cast<int>(std::lround(strength * 0.4 * 255)) };
}

int CyberpunkBackgroundPainter::gridAlpha(int k, double t, double intensity)
{
    const double fade = 1.0 - 0.3 * (k - 1) / 4.0;
    return static_cast<int>(std::lround(fade * breath(t) * 0.1 * intensity * 255));
}

void CyberpunkBackgroundPainter::paint(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawBreathingGlow(painter, size);
    drawParticles(painter, size);
    drawMinimalGrid(painter, size);
    painter.restore();
}

void CyberpunkBackgroundPainter::drawBreathingGlow(QPainter& painter, const QSizeF& size) const
{
    const double b = easeInOutQuadClosed(breath(m_t));
    const double shorter = std::min(size.width(), size.height());
    QRadialGradient gradient(QPointF(size.width() / 2.0, size.height() / 3.0), (0.8 + 0.08 * b) * shorter);
    QColor centre = m_color;
    centre.setAlphaF(static_cast<float>(glowAlpha(m_t, m_intensity)));
    QColor edge = m_color;
    edge.setAlpha(0);
    gradient.setColorAt(0, centre);
    gradient.setColorAt(1, edge);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

void CyberpunkBackgroundPainter::drawParticles(QPainter& painter, const QSizeF& size) const
{
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kParticleCount; ++i) {
        const Particle p = particle(i, m_t, size, m_intensity);
        // The glow: a small disc under a Gaussian blur, drawn as the bell it spreads into.
        if (p.glowAlpha > 0) {
            QRadialGradient bell(p.centre, 3.0 * kGlowSigma);
            const double peak
                = p.glowAlpha * (1.0 - std::exp(-kGlowRadius * kGlowRadius / (2 * kGlowSigma * kGlowSigma)));
            for (int s = 0; s <= 6; ++s) {
                const double d = s / 6.0 * 3.0 * kGlowSigma;
                bell.setColorAt(s / 6.0,
                    withAlpha(m_color,
                        static_cast<int>(std::lround(peak * std::exp(-d * d / (2 * kGlowSigma * kGlowSigma))))));
            }
            painter.setBrush(bell);
            painter.drawEllipse(p.centre, 3.0 * kGlowSigma, 3.0 * kGlowSigma);
        }
        painter.setBrush(withAlpha(argb(AppColors::white), p.coreAlpha));
        painter.drawEllipse(p.centre, kCoreRadius, kCoreRadius);
    }
}

void CyberpunkBackgroundPainter::drawMinimalGrid(QPainter& painter, const QSizeF& size) const
{
    painter.setBrush(Qt::NoBrush);
    for (int k = 1; k <= 4; ++k) {
        painter.setPen(QPen(withAlpha(argb(AppColors::white), gridAlpha(k, m_t, m_intensity)), 0.5));
        const double x = k * size.width() / 5.0;
        const double y = k * size.height() / 5.0;
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
}
