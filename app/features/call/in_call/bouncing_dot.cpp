/*
 * Paints a glowing dot whose height follows an animation that runs back and forth. The first
 * showEvent schedules the start after the delay, the status handler then reverses the motion at
 * each end, and every value change repaints the widget through lift().
 */
#include "app/features/call/in_call/bouncing_dot.h"

#include "app/features/call/in_call/in_call_style.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QPainter>
#include <QRadialGradient>

// The fixed size comes to 13 by 20 pixels: 8 + 5 across, and 8 + 6 + 6 down.
BouncingDot::BouncingDot(qint64 delayMs, QWidget* parent)
    : QWidget(parent)
    , m_delayMs(delayMs)
    , m_motion(new AnimationController(kPeriodMs, this))
{
    // Room for the rise and the glow.
    setFixedSize(kSize + 5, kSize + static_cast<int>(kRise) + 6);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_motion, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // Forward and back, forever.
    connect(m_motion, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        // Each end starts the opposite run. The m_started test keeps a dismissed state reported
        // before the first show from starting the motion ahead of its delay.
        if (status == AnimationController::Status::completed)
            m_motion->reverse();
        else if (status == AnimationController::Status::dismissed && m_started)
            m_motion->forward();
    });
}

double BouncingDot::lift() const
{
    return kRise * Curves::easeInOut.transform(m_motion->value());
}

void BouncingDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent comes again each time the widget is shown, but the delayed start is scheduled only
    // once.
    if (m_started)
        return;
    m_started = true;
    Clock::instance().schedule(m_delayMs, this, [this] {
        if (isVisible())
            m_motion->forward();
    });
}

void BouncingDot::paintEvent(QPaintEvent*)
{
    const InCallStyle& style = InCallStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest the centre is at y = 20 - 3 - 4 = 13, at full lift at 7. The glow's radius is 6.4,
    // so it spans 0.6 to 19.4 and stays inside the widget.
    const QPointF centre(width() / 2.0, height() - 3 - kSize / 2.0 - lift());
    QRadialGradient glow(centre, kSize);
    glow.setColorAt(0.0, style.dotGlow);
    glow.setColorAt(1.0, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, kSize * 0.8, kSize * 0.8);
    painter.setBrush(style.dot);
    painter.drawEllipse(centre, kSize / 2.0, kSize / 2.0);
}
