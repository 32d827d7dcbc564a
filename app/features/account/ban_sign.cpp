#include "app/features/account/ban_sign.h"

#include <QPainter>

#include <cmath>

BanSign::BanSign(QColor color, QColor disc, int iconSize, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_disc(disc)
    , m_iconSize(iconSize)
{
}

void BanSign::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = std::min(width(), height()) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_disc);
    painter.drawEllipse(centre, outer, outer);

    // The Material "block" glyph: a ring of stroke 2 with a diagonal bar, on a 24-unit grid.
    const double unit = m_iconSize / 24.0;
    const double radius = 9.0 * unit;
    QPen pen(m_color, 2.0 * unit);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    const double d = radius * std::sqrt(0.5);
    painter.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
}
