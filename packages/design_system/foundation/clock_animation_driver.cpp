/*
 * Moves a paused Qt animation by setting its time from the clock. play and playRepeating record a
 * starting time and a clock reading; tick measures the time elapsed since then instead of counting
 * steps, so late ticks cause no drift. Changes of time pass through apply, which keeps m_timeMs
 * and the animation in step.
 */
#include "packages/design_system/foundation/clock_animation_driver.h"

#include <QAbstractAnimation>

#include <algorithm>

ClockAnimationDriver::ClockAnimationDriver(QAbstractAnimation* animation, QObject* parent)
    : QObject(parent)
    , m_animation(animation)
{
    m_ticker.setInterval(frameIntervalMs);
    connect(&m_ticker, &ClockTimer::timeout, this, &ClockAnimationDriver::tick);
}

ClockAnimationDriver::~ClockAnimationDriver() = default;

qint64 ClockAnimationDriver::duration() const
{
    // Qt gives -1 for an animation without a defined length; that and a deleted animation count as
    // 0.
    return m_animation ? std::max(0, m_animation->duration()) : 0;
}

void ClockAnimationDriver::play(bool forwards, std::optional<qint64> fromMs)
{
    m_forwards = forwards;
    m_repeating = false;
    m_fromMs = std::clamp<qint64>(fromMs.value_or(m_timeMs), 0, duration());
    m_startedAtMs = Clock::instance().monotonicMs();
    apply(m_fromMs);
    if ((forwards && m_fromMs >= duration()) || (!forwards && m_fromMs <= 0)) {
        // Already at the goal: finished is sent before play returns. The ticker stops first, so a
        // handler may call play again.
        m_ticker.stop();
        emit finished();
        return;
    }
    m_ticker.start();
}

void ClockAnimationDriver::playRepeating()
{
    m_forwards = true;
    m_repeating = true;
    m_fromMs = m_timeMs;
    m_startedAtMs = Clock::instance().monotonicMs();
    apply(m_fromMs);
    if (duration() > 0)
        m_ticker.start();
}

void ClockAnimationDriver::stop()
{
    m_ticker.stop();
}

void ClockAnimationDriver::jumpTo(qint64 ms)
{
    m_ticker.stop();
    apply(std::clamp<qint64>(ms, 0, duration()));
}

void ClockAnimationDriver::tick()
{
    const qint64 elapsed = Clock::instance().monotonicMs() - m_startedAtMs;
    const qint64 total = duration();
    if (m_repeating) {
        // With a total of 300, a start at 250 and 80 elapsed, this gives 330 % 300 = 30.
        apply(total > 0 ? (m_fromMs + elapsed) % total : 0);
        return;
    }
    const qint64 target = m_forwards ? m_fromMs + elapsed : m_fromMs - elapsed;
    const bool done = m_forwards ? target >= total : target <= 0;
    apply(std::clamp<qint64>(target, 0, total));
    if (done) {
        m_ticker.stop();
        emit finished();
    }
}

void ClockAnimationDriver::apply(qint64 ms)
{
    m_timeMs = ms;
    if (!m_animation)
        return;
    // A stopped QPropertyAnimation ignores time changes; a paused one follows them without
    // ever being stepped by Qt's animation timer.
    if (m_animation->state() == QAbstractAnimation::Stopped) {
        // start() rewinds to 0, so the wanted time is set afterwards.
        m_animation->start();
        m_animation->pause();
    }
    m_animation->setCurrentTime(static_cast<int>(ms));
}
