#pragma once

#include "packages/core/clock/clock.h"

#include <QElapsedTimer>
#include <QHash>

class QTimer;

// The clock of a running app: QTimer and the system time.
class SystemClock final : public Clock {
public:
    SystemClock();

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    TimerId schedule(qint64 delayMs, QObject* context, std::function<void()> callback) override;
    void cancel(TimerId id) override;

private:
    QElapsedTimer m_elapsed;
    TimerId m_nextId = 1;
    QHash<TimerId, QPointer<QTimer>> m_timers;
};
