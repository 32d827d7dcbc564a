/*
 * Paints an animated backdrop whose look depends on two outside values, the glow and the float,
 * and on a fixed list of particles. The setters store a value and ask for a repaint; there is no
 * timer in here. Each paint goes from back to front: page, glow, scrim, particles. Blurring is
 * costly, so the two halo sprites are made in the constructor and merely scaled while painting.
 */
#include "app/features/connect/searching_backdrop.h"

#include "app/core/random/random_source.h"
#include "packages/design_system/foundation/image_blur.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

constexpr double kHaloSpriteRadius = 8.0;
constexpr double kHaloBlurSigma = 4.0;

// Replaces the colour's own alpha instead of multiplying it.
QColor backdropAlpha(QColor color, double opacity)
{
    color.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return color;
}

// Blends all four channels linearly, alpha included: alpha 0.3 towards 0.4 at t 0.5 gives 0.35.
QColor blendAt(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
        static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
        static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
        static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// A blurred disc of one colour, scaled per particle when drawn.
QImage haloSprite(const QColor& color)
{
    // Three sigmas of margin on either side let the blur fade out before the image edge: 2 * (8 +
    // 12) = 40 pixels.
    const int side = static_cast<int>(2 * (kHaloSpriteRadius + 3 * kHaloBlurSigma));
    QImage disc(side, side, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(side / 2.0, side / 2.0), kHaloSpriteRadius, kHaloSpriteRadius);
    // The painter has to let go of the image before the blur changes its pixels.
    painter.end();
    ImageBlur::gaussian(disc, kHaloBlurSigma);
    return disc;
}

} // namespace

// Takes five numbers per particle in a fixed order, so a repeatable source gives the same
// particles. Reordering the draws would change them.
QList<FloatingParticle> SearchingBackdrop::generateParticles(RandomSource& random)
{
    QList<FloatingParticle> particles;
    for (int i = 0; i < kParticleCount; ++i) {
        FloatingParticle particle;
        particle.x = random.nextDouble();
        particle.size = 4 + 8 * random.nextDouble();
        particle.speed = 0.3 + 0.7 * random.nextDouble();
        particle.opacity = 0.1 + 0.3 * random.nextDouble();
        particle.phase = random.nextDouble();
        particles.append(particle);
    }
    return particles;
}

SearchingBackdrop::SearchingBackdrop(const Colors& colors, QList<FloatingParticle> particles, QWidget* parent)
    : QWidget(parent)
    , m_colors(colors)
    , m_particles(std::move(particles))
    , m_haloLight(haloSprite(colors.particleLight))
    , m_haloTint(haloSprite(colors.particleTint))
{
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget, which its page fill does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SearchingBackdrop::setGlow(double value)
{
    if (m_glow == value)
        return;
    m_glow = value;
    update();
}

void SearchingBackdrop::setFloat(double value)
{
    if (m_float == value)
        return;
    m_float = value;
    update();
}

void SearchingBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colors.page);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlow(painter);
    // The scrim dims the glow but not the particles, which are drawn after it.
    painter.fillRect(rect(), m_colors.scrim);
    paintParticles(painter);
}

// Three radial glows that drift with the value; positions in units of half the size from the
// centre, radii in shares of the shorter side.
void SearchingBackdrop::paintGlow(QPainter& painter) const
{
    // At v 0 in a 400 by 800 widget the first glow is centred at (320, 200) with radius 360; at v
    // 1 it is at (380, 140) with radius 440.
    const double v = m_glow;
    const double k = m_colors.glowStrength;
    const QPointF c = QRectF(rect()).center();
    const double shortest = std::min(width(), height());
    const auto at = [&](double ax, double ay) { return QPointF(c.x() + ax * width() / 2, c.y() + ay * height() / 2); };
    const auto fill = [&](QPointF centre, double radius, const QColor& color) {
        QRadialGradient gradient(centre, radius * shortest);
        gradient.setColorAt(0, color);
        // Past its radius a gradient continues with the last stop, so zero alpha there leaves the
        // rest of the widget untouched.
        gradient.setColorAt(1, backdropAlpha(color, 0));
        painter.fillRect(rect(), gradient);
    };
    fill(at(0.6 + 0.3 * v, -0.5 - 0.15 * v), 0.9 + 0.2 * v,
        blendAt(backdropAlpha(m_colors.brand, 0.3 * k), backdropAlpha(m_colors.brandLight, 0.4 * k), v));
    fill(at(-0.6 - 0.2 * v, 0.7 + 0.1 * v), 1 + 0.3 * v,
        blendAt(backdropAlpha(m_colors.darkMagenta, 0.22 * k), backdropAlpha(m_colors.brand, 0.28 * k), v));
    fill(at(0, -0.1), 0.6 + 0.15 * v, backdropAlpha(m_colors.brandLight, (0.08 + 0.06 * v) * k));
}

void SearchingBackdrop::paintParticles(QPainter& painter) const
{
    painter.setPen(Qt::NoPen);
    for (const FloatingParticle& particle : m_particles) {
        // Place in the particle's own cycle: float 0.7 with phase 0.5 gives 0.2. Float 0 and 1
        // give the same place, so the animation can restart without a jump.
        const double u = std::fmod(m_float + particle.phase, 1.0);
        const double x = particle.x * width() + std::sin(2 * std::numbers::pi * u + 10 * particle.phase) * 30;
        // The particle starts at the bottom edge; with speed 0.5 it ends halfway up.
        const double y = (1 - particle.speed * u) * height();
        double alpha = particle.opacity;
        // Fades in over the first tenth and out over the last fifth, both u 0.05 and u 0.9 giving
        // half strength. Alpha is thus zero when the particle jumps back to the bottom.
        if (u < 0.1)
            alpha *= u / 0.1;
        else if (u > 0.8)
            alpha *= (1 - u) / 0.2;
        // The phase never changes, so a particle keeps its colour.
        const bool tinted = particle.phase > 0.5;
        const QColor color = tinted ? m_colors.particleTint : m_colors.particleLight;
        // The halo first, from the sprite scaled to this particle's radius.
        const QImage& halo = tinted ? m_haloTint : m_haloLight;
        // The halo's disc reaches 2 pixels beyond the particle: size 8 gives scale 6 / 8 = 0.75
        // and a 30-pixel image.
        const double scale = (particle.size / 2 + 2) / kHaloSpriteRadius;
        const double side = halo.width() * scale;
        painter.setOpacity(std::round(alpha * 0.3 * 255) / 255);
        painter.drawImage(QRectF(x - side / 2, y - side / 2, side, side), halo);
        // The core's colour carries its own alpha, so leftover painter opacity would dim it twice.
        painter.setOpacity(1);
        painter.setBrush(backdropAlpha(color, std::round(alpha * 255) / 255));
        painter.drawEllipse(QPointF(x, y), particle.size / 2, particle.size / 2);
    }
}
