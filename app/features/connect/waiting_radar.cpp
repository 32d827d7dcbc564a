/*
 * Paints the radar from three numbers set from outside: pulse, ripple and shimmer. The setters
 * pass through setInput(), which schedules a repaint, and paintEvent() rebuilds the whole picture
 * from the current values, back to front: glow, ripple rings, disc, glyph. It keeps no clock of
 * its own, so the caller's animations set the pace.
 */
#include "app/features/connect/waiting_radar.h"

#include "packages/design_system/tokens/app_colors.h"
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

QColor radarAlpha(QColor color, double opacity)
{
    color.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return color;
}

// A white person with a magnifier over the shoulder, on a 24-unit grid scaled to rect.
void paintPersonSearch(QPainter& painter, const QRectF& rect)
{
    painter.save();
    // Moving before scaling keeps the offset in the caller's units; the other way round it would
    // be multiplied by the scale too.
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(argb(AppColors::white));
    painter.drawEllipse(QPointF(10, 8), 4, 4);
    QPainterPath body;
    body.moveTo(10.35, 14.01);
    body.cubicTo(7.62, 13.91, 2, 15.27, 2, 18);
    body.lineTo(2, 20);
    body.lineTo(11.54, 20);
    body.cubicTo(9.07, 17.24, 10.31, 14.11, 10.35, 14.01);
    painter.drawPath(body);
    QPen lens(argb(AppColors::white), 1.8, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(lens);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(16.5, 16.5), 3, 3);
    painter.drawLine(QPointF(18.7, 18.7), QPointF(21.3, 21.3));
    painter.restore();
}

} // namespace

WaitingRadar::WaitingRadar(int size, int disc, const QColor& brand, const QColor& brandLight, QWidget* parent)
    : QWidget(parent)
    , m_disc(disc)
    , m_brand(brand)
    , m_brandLight(brandLight)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WaitingRadar::setPulse(double scale)
{
    setInput(m_pulse, scale);
}

void WaitingRadar::setRipple(double value)
{
    setInput(m_ripple, value);
}

void WaitingRadar::setShimmer(double value)
{
    setInput(m_shimmer, value);
}

void WaitingRadar::setInput(double& field, double value)
{
    // An exact comparison is enough, as it only has to catch the same value being set again.
    if (field == value)
        return;
    field = value;
    update();
}

void WaitingRadar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double half = width() / 2.0;
    painter.setPen(Qt::NoPen);

    // The glow: a 200-px circle's shadow, blurred wider as the shimmer rises; the square cuts
    // what would fall outside it, so the falloff ends at its edge.
    const double s = m_shimmer;
    const double blur = 45 + 25 * s;
    const double core = 100 + 12;
    QRadialGradient glow(centre, half);
    const QColor glowColor = radarAlpha(m_brand, 0.12 + 0.18 * s);
    // The solid core shrinks as the blur widens. With half = 160 the stop goes from (112 - 22.5) /
    // 160 = 0.56 at s = 0 to (112 - 35) / 160 = 0.48 at s = 1. On a small radar the clamp keeps it
    // below the outer stop at 1.
    const double coreStop = std::clamp((core - blur / 2) / half, 0.0, 0.95);
    glow.setColorAt(0, glowColor);
    glow.setColorAt(coreStop, glowColor);
    glow.setColorAt(1, radarAlpha(m_brand, 0));
    painter.setBrush(glow);
    painter.drawEllipse(centre, half, half);

    // Three ripple rings a third of a cycle apart.
    for (int n = 0; n < 3; ++n) {
        // A ripple of 0.5 puts the rings at 0.5, 0.83 and 0.16. Each one grows from the disc's own
        // diameter to 90 px more.
        const double u = std::fmod(m_ripple + 0.33 * n, 1.0);
        const double radius = (m_disc + 90 * u) / 2.0;
        QRadialGradient ring(centre, radius);
        ring.setColorAt(0, radarAlpha(m_brand, 0));
        // The band is strongest at half the radius and clear at the centre and rim. It fades as
        // the ring grows, so a ring has vanished by the time it restarts small.
        ring.setColorAt(0.5, radarAlpha(m_brand, (1 - u) * 0.2));
        ring.setColorAt(1, radarAlpha(m_brand, 0));
        painter.setBrush(ring);
        painter.drawEllipse(centre, radius, radius);
    }

    // The pulsing disc with its own glow and ring.
    const double radius = m_disc / 2.0 * m_pulse;
    QRadialGradient discGlow(centre, radius + 4 + 12.5);
    discGlow.setColorAt(0, radarAlpha(m_brand, 0.3));
    // The glow holds its strength up to the disc's edge and fades over the 16.5 px beyond. With a
    // radius of 60 the stop lies at 60 / 76.5 = 0.78.
    discGlow.setColorAt(radius / (radius + 16.5), radarAlpha(m_brand, 0.3));
    discGlow.setColorAt(1, radarAlpha(m_brand, 0));
    painter.setBrush(discGlow);
    painter.drawEllipse(centre, radius + 16.5, radius + 16.5);
    const QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, radarAlpha(m_brand, 0.35));
    fill.setColorAt(1, radarAlpha(m_brandLight, 0.15));
    painter.setBrush(fill);
    painter.setPen(QPen(radarAlpha(m_brand, 0.6), 2));
    // The inset of 1 is half the pen's width, so the ring's outer edge matches the disc's radius.
    painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    // The glyph grows with the disc, from 56 px to 64.4 px at a pulse of 1.15.
    const double glyph = 56 * m_pulse;
    paintPersonSearch(painter, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph));
}
