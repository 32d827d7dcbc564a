#include "app/core/async/exit_guard.h"

#include "packages/core/clock/clock_timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <utility>

ExitGuard& ExitGuard::instance()
{
    static auto* guard = new ExitGuard;
    return *guard;
}

ExitGuard::Hold::Hold()
{
    ++instance().m_pending;
}

ExitGuard::Hold::~Hold()
{
    ExitGuard& guard = instance();
    if (--guard.m_pending == 0)
        emit guard.released();
}

bool ExitGuard::drain(qint64 timeoutMs)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_pending == 0)
        return true;
    QEventLoop loop;
    connect(this, &ExitGuard::released, &loop, &QEventLoop::quit);
    ClockTimer::singleShot(timeoutMs, &loop, [&loop] { loop.quit(); });
    loop.exec();
    return m_pending == 0;
}

void ExitGuard::announceQuit()
{
    if (std::exchange(m_quitAnnounced, true))
        return;
    emit quitting();
}

bool ExitGuard::leaveAndDrain(qint64 timeoutMs)
{
    announceQuit();
    const bool drained = drain(timeoutMs);
    m_quitAnnounced = false;
    return drained;
}
