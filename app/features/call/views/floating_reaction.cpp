/*
 * Draws one emoji on a transparent widget as it drifts down, sways and fades. The constructor
 * turns one clock reading into a Motion and schedules the controller's start after that Motion's
 * delay. Each value change then asks for a repaint, in which paintEvent hands the progress and the
 * widget's own size to frameAt. Position, opacity, scale and turn all follow from those arguments
 * alone.
 */
#include "app/features/call/views/floating_reaction.h"

#include "packages/core/clock/clock.h"
#include "packages/core/clock/system_clock.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr double kReactionRise = -350.0;
constexpr double kReactionSize = 48.0;
constexpr Curve kReactionEaseIn = Curve::cubic(0.42, 0.0, 1.0, 1.0);

double reactionStep(double t, double from, double to)
{
    return std::clamp((t - from) / (to - from), 0.0, 1.0);
}

// Ease-in-out sine.
double reactionSine(double t)
{
    return -(std::cos(M_PI * t) - 1.0) / 2.0;
}

// The pieces meet at their joints: 0.5 grows to 1.2 at t = 0.3, settles to 1.0 at t = 0.5, then
// shrinks to 0.8. easeOutBack overshoots, so the scale briefly passes 1.2.
double reactionScale(double t)
{
    // Three steps sharing t in proportion 30 : 20 : 50.
    if (t < 0.3)
        return 0.5 + 0.7 * Curves::easeOutBack.transform(t / 0.3);
    if (t < 0.5)
        return 1.2 - 0.2 * Curves::easeInOut.transform((t - 0.3) / 0.2);
    return 1.0 - 0.2 * kReactionEaseIn.transform((t - 0.5) / 0.5);
}

} // namespace

// For a = 1000000 the horizontal offset is 10 - 15 = -5, the vertical 6 - 30 = -24, the sway 15 +
// 15 = 30, the delay 0 ms and the duration 2500 + 400 = 2900 ms.
FloatingReaction::Motion FloatingReaction::Motion::from(quint64 a)
{
    return { .startHorizontalOffset = double(a % 30) - 15.0,
        .startVerticalOffset = double((a >> 8) % 60) - 30.0,
        .swayAmplitude = double((a >> 16) % 20) + 15.0,
        .startDelayMs = qint64((a >> 24) % 150),
        .durationMs = 2500 + qint64(a % 700) };
}

qint64 FloatingReaction::nowMicros()
{
    // The system clock is read to the microsecond; a clock of the tests counts whole milliseconds.
    if (dynamic_cast<const SystemClock*>(&Clock::instance()))
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    return Clock::instance().nowMs() * 1000;
}

FloatingReaction::Frame FloatingReaction::frameAt(const Motion& motion, double t, const QSizeF& screen)
{
    // Flips each quarter of t: right until 0.25, left until 0.5, then the same again.
    const double direction = std::fmod(4.0 * t, 2.0) < 1.0 ? 1.0 : -1.0;
    const double sway = motion.swayAmplitude * reactionSine(t) * direction;
    const double rise = kReactionRise * Curves::easeOutCubic.transform(t);
    // Opacity stays at 1 until t = 0.5 and reaches 0 at 0.85, where the clamp holds it.
    const double fade = Curves::easeInCubic.transform(reactionStep(t, 0.5, 0.85));
    // The bottom edge starts 40 % up from the screen's bottom and sinks by up to 350 pixels.
    const double bottom = screen.height() * 0.4 + rise + motion.startVerticalOffset;
    // bottom counts upwards while Qt's y grows downwards, hence the subtraction. On a screen 800
    // high with no offset, y runs from 480 at t = 0 to 830 at t = 1. The 24 is half of
    // kReactionSize.
    return { .bottomLeft
        = QPointF(screen.width() / 2.0 - 24.0 + motion.startHorizontalOffset + sway, screen.height() - bottom),
        .opacity = 1.0 - fade,
        .scale = reactionScale(t),
        .rotation = -0.1 + 0.2 * reactionSine(t) };
}

// m_motion must stay declared before m_controller, whose duration is read from it here.
FloatingReaction::FloatingReaction(const QString& emoji, QWidget* parent)
    : QWidget(parent)
    , m_emoji(emoji)
    , m_motion(Motion::from(quint64(nowMicros())))
    , m_controller(new AnimationController(m_motion.durationMs, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    Clock::instance().schedule(m_motion.startDelayMs, this, [this] {
        m_started = true;
        m_controller->forward();
    });
}

double FloatingReaction::progress() const
{
    return m_controller->value();
}

void FloatingReaction::paintEvent(QPaintEvent*)
{
    const Frame frame = frameAt(m_motion, progress(), size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(frame.opacity);
    QFont font = painter.font();
    font.setPixelSize(int(kReactionSize));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF box(metrics.horizontalAdvance(m_emoji), metrics.height());
    const QPointF centre(frame.bottomLeft.x() + box.width() / 2.0, frame.bottomLeft.y() - box.height() / 2.0);
    // With the origin moved to the emoji's middle first, it turns and scales in place.
    painter.translate(centre);
    painter.rotate(frame.rotation * 180.0 / M_PI);
    painter.scale(frame.scale, frame.scale);
    const QRectF text(-box.width() / 2.0, -box.height() / 2.0, box.width(), box.height());
    // A soft shadow under the emoji.
    painter.save();
    painter.setOpacity(frame.opacity * 0.26);
    painter.setPen(argb(AppColors::black));
    painter.drawText(text.translated(0, 2), Qt::AlignCenter, m_emoji);
    painter.restore();
    painter.setPen(argb(AppColors::black));
    painter.drawText(text, Qt::AlignCenter, m_emoji);
}
