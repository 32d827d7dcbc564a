#include "packages/core/clock/clock_timer.h"

ClockTimer::ClockTimer(QObject* parent)
    : QObject(parent)
{
}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start()
{
    stop();
    arm();
}

void ClockTimer::start(qint64 ms)
{
    m_intervalMs = ms;
    start();
}

void ClockTimer::stop()
{
    if (m_pending != 0) {
        Clock::instance().cancel(m_pending);
        m_pending = 0;
    }
}

void ClockTimer::arm()
{
    m_pending = Clock::instance().schedule(m_intervalMs, this, [this] {
        m_pending = 0;
        // Re-arm first so a receiver that stops the timer wins.
        if (!m_singleShot)
            arm();
        emit timeout();
    });
}

void ClockTimer::singleShot(qint64 ms, QObject* context, std::function<void()> callback)
{
    Clock::instance().schedule(ms, context, std::move(callback));
}
