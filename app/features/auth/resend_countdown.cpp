/*
 * Counts m_seconds down by one per timer tick and emits changed after each step. The tick that
 * reaches 0 allows resending and stops the timer until start is called again.
 */
#include "app/features/auth/resend_countdown.h"

#include "packages/core/clock/clock_timer.h"

ResendCountdown::ResendCountdown(QObject* parent)
    : QObject(parent)
    , m_timer(new ClockTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &ClockTimer::timeout, this, &ResendCountdown::tick);
}

void ResendCountdown::start()
{
    m_canResend = false;
    m_seconds = kSeconds;
    m_timer->start();
    emit changed();
}

void ResendCountdown::tick()
{
    --m_seconds;
    if (m_seconds <= 0) {
        m_canResend = true;
        m_timer->stop();
    }
    emit changed();
}
