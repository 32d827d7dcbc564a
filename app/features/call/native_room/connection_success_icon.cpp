/*
 * Draws a still glow, disc and large heart, then two small hearts driven by an animation. The
 * first showEvent() starts the controller, each value it reports schedules a repaint, and
 * paintEvent() asks heartProgress() for the single number that sets both the opacity and the rise
 * of the small hearts. A later show does not start the run again.
 */
#include "app/features/call/native_room/connection_success_icon.h"

#include "app/features/call/native_room/call_modal_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

ConnectionSuccessIcon::ConnectionSuccessIcon(QWidget* parent)
    : QWidget(parent)
    , m_controller(new AnimationController(CallModalStyle::standard().heartAnimationMs, this))
{
    const int size = CallModalStyle::standard().heartBoxSize;
    setFixedSize(size, size);
    // update() is overloaded; qOverload<>() picks the one without arguments, which repaints the
    // whole widget.
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

ConnectionSuccessIcon::~ConnectionSuccessIcon() = default;

double ConnectionSuccessIcon::heartProgress() const
{
    // Stretches the part of the run after the delay to 0..1. With a delay of 0.3, values up to 0.3
    // give 0, 0.65 gives 0.5 and 1 gives 1, before easing.
    const double delay = CallModalStyle::standard().heartDelay;
    const double t = std::clamp((m_controller->value() - delay) / (1.0 - delay), 0.0, 1.0);
    return Curves::easeOut.transform(t);
}

QSize ConnectionSuccessIcon::sizeHint() const
{
    const int size = CallModalStyle::standard().heartBoxSize;
    return QSize(size, size);
}

void ConnectionSuccessIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once, when first shown.
    if (!std::exchange(m_started, true))
        m_controller->forward();
}

void ConnectionSuccessIcon::paintEvent(QPaintEvent*)
{
    const CallModalStyle& style = CallModalStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();

    QRadialGradient glow(centre, width() / 2.0);
    glow.setColorAt(0, style.heartGlow);
    // The same colour with no alpha, so the glow runs out at the widget's edge.
    QColor clear = style.heartGlow;
    clear.setAlphaF(0);
    glow.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(rect());

    const double disc = style.badgeSize;
    painter.setBrush(style.heartDisc);
    painter.drawEllipse(centre, disc / 2, disc / 2);
    const double heart = style.heartSize;
    MaterialIcons::paint(painter, QRectF(centre.x() - heart / 2, centre.y() - heart / 2, heart, heart),
        MaterialIcon::favorite, style.accent);

    const double progress = heartProgress();
    if (progress <= 0)
        return;
    // Applies to everything painted from here on, so the large heart has to be drawn earlier. It
    // also multiplies with the 0.7 alpha of the smaller heart's colour.
    painter.setOpacity(progress);
    const double small = style.smallHeartSize;
    // In the 120 px widget the 72 px disc spans 24 to 96. The right heart is centred on x 96 and
    // its top moves from 24 to 14; the left one is centred on x 24 and its top moves from 38 to
    // 23.
    const QRectF discBox(centre.x() - disc / 2, centre.y() - disc / 2, disc, disc);
    MaterialIcons::paint(painter,
        QRectF(discBox.right() - small / 2, discBox.top() - progress * style.smallHeartRise, small, small),
        MaterialIcon::favorite, style.accent);
    const double smaller = style.smallerHeartSize;
    MaterialIcons::paint(painter,
        QRectF(discBox.left() - smaller / 2, discBox.top() + smaller - progress * style.smallerHeartRise, smaller,
            smaller),
        MaterialIcon::favorite, style.smallerHeart);
}
