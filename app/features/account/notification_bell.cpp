/*
 * Draws a bell that rocks inside a glowing disc. A repeating animation controller emits value
 * changes, each of which requests a repaint, and the paint handler turns the current value into an
 * angle through an elastic curve. No angle is stored, so the pose follows from the controller's
 * value alone.
 */
#include "app/features/account/notification_bell.h"

#include "app/features/account/notification_permission_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

NotificationBell::NotificationBell(QWidget* parent)
    : QWidget(parent)
    , m_swing(new AnimationController(kSwingMs, this))
{
    const int glow = NotificationPermissionStyle::standard().bellDiscSize + 48;
    setFixedSize(glow, glow);
    connect(m_swing, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_swing->repeat();
}

// The halves meet at t = 0.5 with 0.5. The result overshoots 0 to 1 on the way: t = 0.6 gives u =
// 0.2 and 1.125, hence an angle of 0.125 rad, beyond kSwing.
double NotificationBell::elasticInOut(double t)
{
    constexpr double period = 0.4;
    constexpr double shift = period / 4.0;
    const double u = 2.0 * t - 1.0;
    if (u < 0.0)
        return -0.5 * std::pow(2.0, 10.0 * u) * std::sin((u - shift) * (2.0 * M_PI) / period);
    return std::pow(2.0, -10.0 * u) * std::sin((u - shift) * (2.0 * M_PI) / period) * 0.5 + 1.0;
}

QSize NotificationBell::sizeHint() const
{
    return size();
}

void NotificationBell::paintEvent(QPaintEvent*)
{
    const NotificationPermissionStyle& s = NotificationPermissionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double disc = s.bellDiscSize / 2.0;

    QRadialGradient glow(centre, width() / 2.0);
    QColor outer = s.bellGlow;
    outer.setAlphaF(0.0f);
    // With a disc of 112 the widget is 160 wide, so this stop lies at 56 / 80 = 0.7: full colour
    // up to the disc's rim, then a fade.
    glow.setColorAt(disc / (width() / 2.0), s.bellGlow);
    glow.setColorAt(1.0, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, width() / 2.0, height() / 2.0);
    painter.setBrush(s.bellDisc);
    painter.drawEllipse(centre, disc, disc);

    const double angle = -kSwing + 2.0 * kSwing * elasticInOut(m_swing->value());
    painter.translate(centre);
    painter.rotate(angle * 180.0 / M_PI);
    const double icon = s.bellIconSize;
    MaterialIcons::paint(
        painter, QRectF(-icon / 2, -icon / 2, icon, icon), MaterialIcon::notifications_active, s.bellIcon);
}
