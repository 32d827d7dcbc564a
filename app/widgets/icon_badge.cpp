#include "app/widgets/icon_badge.h"

#include <QPainter>

IconBadge::IconBadge(MaterialIcon icon, double diameter, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
{
    setObjectName(QStringLiteral("iconBadge"));
    setDiameter(diameter);
}

void IconBadge::setDiameter(double diameter)
{
    const int side = static_cast<int>(diameter);
    setFixedSize(side, side);
    update();
}

void IconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.18f);
    QColor ring = m_color;
    ring.setAlphaF(0.45f);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    const double icon = width() / 2.0;
    MaterialIcons::paint(painter, QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon), m_icon, m_color);
}
