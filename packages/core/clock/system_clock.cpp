#include "packages/core/clock/system_clock.h"

#include <QTimer>

SystemClock::SystemClock()
{
    m_elapsed.start();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
    return m_elapsed.elapsed();
}

Clock::TimerId SystemClock::schedule(qint64 delayMs, QObject* context, std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    // A timer parented to the context dies with it, which drops the callback.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(delayMs < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, cb = std::move(callback)] {
        m_timers.remove(id);
        timer->deleteLater();
        cb();
    });
    QObject::connect(timer, &QObject::destroyed, [this, id] { m_timers.remove(id); });
    m_timers.insert(id, timer);
    timer->start(static_cast<int>(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    return id;
}

void SystemClock::cancel(TimerId id)
{
    if (QPointer<QTimer> timer = m_timers.take(id))
        timer->deleteLater();
}
