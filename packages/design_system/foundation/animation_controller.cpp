/*
 * Maps a value between 0 and 1 onto the time of a QVariantAnimation that a clock driver moves.
 * Runs and jumps turn the current value into a time and hand it to the driver; the animation's
 * change signal brings the new value back into the cached one and on to listeners. Status changes
 * as a run starts, a jump lands or the driver finishes, and each is announced once. The last run's
 * kind is kept so that a pause can resume it.
 */
#include "packages/design_system/foundation/animation_controller.h"

#include "packages/design_system/foundation/clock_animation_driver.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

AnimationController::AnimationController(qint64 durationMs, QObject* parent)
    : QObject(parent)
    , m_animation(std::make_unique<QVariantAnimation>())
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Zero and negative durations become 1 ms.
    m_animation->setDuration(static_cast<int>(std::max<qint64>(1, durationMs)));
    m_driver = new ClockAnimationDriver(m_animation.get(), this);
    connect(m_animation.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double value = v.toDouble();
        if (value == m_value)
            return;
        m_value = value;
        emit valueChanged(value);
    });
    connect(m_driver, &ClockAnimationDriver::finished, this,
        [this] { setStatus(m_driver->isForwards() ? Status::completed : Status::dismissed); });
}

AnimationController::~AnimationController()
{
    // The driver is a child and would outlive the animation it holds.
    delete m_driver;
}

qint64 AnimationController::duration() const
{
    return m_animation->duration();
}

void AnimationController::setDuration(qint64 durationMs)
{
    // Read before the duration changes, since the animation may recompute its value for the old
    // time and overwrite m_value. At rest at 0.5, going from 200 to 400 ms moves the time from 100
    // to 200.
    const double current = m_value;
    m_animation->setDuration(static_cast<int>(std::max<qint64>(1, durationMs)));
    if (!m_driver->isRunning())
        m_driver->jumpTo(timeFor(current));
}

double AnimationController::value() const
{
    return m_value;
}

void AnimationController::setValue(double value)
{
    // A jump cancels a held run, so a later setPaused(false) starts nothing.
    m_pausedRun = Run::none;
    m_driver->jumpTo(timeFor(value));
    // At time 0 the animation reports no change from a fresh start; keep the exact value.
    if (m_value != std::clamp(value, 0.0, 1.0)) {
        m_value = std::clamp(value, 0.0, 1.0);
        emit valueChanged(m_value);
    }
    // Any value strictly between the ends counts as forward, so reverse(0.4) passes through
    // forward before it reports reverse.
    setStatus(m_value >= 1.0 ? Status::completed : m_value <= 0.0 ? Status::dismissed : Status::forward);
}

void AnimationController::setFrameInterval(qint64 ms)
{
    m_driver->setFrameInterval(ms);
}

bool AnimationController::isAnimating() const
{
    return m_driver->isRunning();
}

void AnimationController::forward(std::optional<double> from)
{
    if (from)
        setValue(*from);
    m_run = Run::forward;
    m_pausedRun = Run::none;
    setStatus(Status::forward);
    m_driver->play(true, timeFor(m_value));
}

void AnimationController::reverse(std::optional<double> from)
{
    if (from)
        setValue(*from);
    m_run = Run::reverse;
    m_pausedRun = Run::none;
    setStatus(Status::reverse);
    m_driver->play(false, timeFor(m_value));
}

void AnimationController::repeat()
{
    m_run = Run::repeat;
    m_pausedRun = Run::none;
    setStatus(Status::forward);
    m_driver->playRepeating();
}

void AnimationController::stop()
{
    // The status stays as it was, so a run stopped halfway still reports forward or reverse.
    m_pausedRun = Run::none;
    m_driver->stop();
}

void AnimationController::setPaused(bool paused)
{
    if (paused) {
        // A second pause finds the driver stopped and keeps the run already remembered.
        if (m_driver->isRunning()) {
            m_pausedRun = m_run;
            m_driver->stop();
        }
        return;
    }
    const Run run = m_pausedRun;
    m_pausedRun = Run::none;
    switch (run) {
    case Run::forward:
        // Without a start value the run continues from m_value, where the pause left it.
        forward();
        break;
    case Run::reverse:
        reverse();
        break;
    case Run::repeat:
        repeat();
        break;
    case Run::none:
        break;
    }
}

void AnimationController::reset()
{
    setValue(0.0);
}

void AnimationController::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

qint64 AnimationController::timeFor(double value) const
{
    // Rounds to the nearest millisecond: 0.333 of 200 ms is 66.6, so 67.
    return std::llround(std::clamp(value, 0.0, 1.0) * static_cast<double>(duration()));
}
