#include "app/widgets/talvio_logo_painter.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {
constexpr double kTalvioLogoPainterTwoPi = 2.0 * std::numbers::pi;
constexpr double kGoldenRatio = 1.618033988749895;
constexpr double kRepaintTolerance = 0.0001;
} // namespace

TalvioLogoPainter::TalvioLogoPainter(const QColor& primaryColor, const QColor& accentColor, double progress,
    int direction, double widthFactor, double rotation, bool fastSpin)
    : m_primaryColor(primaryColor)
    , m_accentColor(accentColor)
    , m_progress(progress)
    , m_direction(direction)
    , m_widthFactor(widthFactor)
    , m_rotation(rotation)
    , m_fastSpin(fastSpin)
{
}

double TalvioLogoPainter::angle() const
{
    return m_fastSpin ? m_rotation * kTalvioLogoPainterTwoPi
                      : (m_rotation + m_progress * m_direction) * kTalvioLogoPainterTwoPi;
}

double TalvioLogoPainter::ellipseHeightUnits() const
{
    // The ellipses breathe slightly as they turn.
    const double theta = angle();
    return kEllipseHeight * m_widthFactor * (1.0 + 0.015 * std::sin(theta) + 0.005 * std::sin(2.0 * theta));
}

double TalvioLogoPainter::dotRadiusUnits() const
{
    const double theta = angle();
    return kDotRadius * (1.0 + 0.025 * std::sin(2.0 * theta) + 0.012 * std::sin(kGoldenRatio * theta));
}

void TalvioLogoPainter::paint(QPainter& painter, const QSizeF& size) const
{
    const double unit = size.width() / 512.0;
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const double theta = angle();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    painter.setBrush(m_primaryColor);
    painter.drawEllipse(centre, kDiscRadius * unit, kDiscRadius * unit);

    const QRectF ellipse(-kEllipseWidth * unit / 2.0, -ellipseHeightUnits() * unit / 2.0, kEllipseWidth * unit,
        ellipseHeightUnits() * unit);
    painter.setBrush(m_accentColor);
    for (double turn : { 0.0, std::numbers::pi / 2.0 }) {
        painter.save();
        painter.translate(centre);
        // QPainter turns clockwise for positive degrees, as the mark does.
        painter.rotate((theta + turn) * 180.0 / std::numbers::pi);
        painter.drawEllipse(ellipse);
        painter.restore();
    }

    painter.setBrush(m_primaryColor);
    painter.drawEllipse(centre, dotRadiusUnits() * unit, dotRadiusUnits() * unit);
    painter.restore();
}

bool TalvioLogoPainter::shouldRepaint(const TalvioLogoPainter& old) const
{
    return std::abs(m_progress - old.m_progress) > kRepaintTolerance
        || std::abs(m_widthFactor - old.m_widthFactor) > kRepaintTolerance
        || std::abs(m_rotation - old.m_rotation) > kRepaintTolerance || m_accentColor != old.m_accentColor
        || m_direction != old.m_direction || m_fastSpin != old.m_fastSpin;
}
