#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// The benchmarks' waits on real time: they turn the event loop themselves, as QTest::qWaitFor
// sleeps between its turns, which would show as stalls.
namespace EventLoopTurns {

// Turns the event loop until done, for at most limitMs; false when it ran out.
inline bool waitUntil(const std::function<bool()>& done, qint64 limitMs = 30'000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Turns the event loop for ms.
inline void turnFor(qint64 ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    waitUntil([&] { return elapsed.elapsed() >= ms; }, ms + 1000);
}

} // namespace EventLoopTurns
