#pragma once

#include <QDateTime>
#include <QPointer>

#include <coroutine>
#include <functional>

class QObject;

// The one seam for time: "now", one-shot callbacks and delays. Every timer, poll, debounce and
// retry of the app goes through it, so tests can replace it with a virtual clock.
class Clock {
public:
    using TimerId = quint64;

    virtual ~Clock() = default;

    // Wall-clock time in the local zone.
    virtual QDateTime now() const = 0;
    // A steadily increasing millisecond count, for measuring durations.
    virtual qint64 monotonicMs() const = 0;

    // Runs callback once after delayMs. When context is given and is destroyed first, the callback
    // is dropped. The returned id (never 0) can be cancelled.
    virtual TimerId schedule(qint64 delayMs, QObject* context, std::function<void()> callback) = 0;
    virtual void cancel(TimerId id) = 0;

    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    static Clock& instance();
    // Installs a clock for the whole process; nullptr restores the system clock.
    static void setInstance(Clock* clock);

    // co_await Clock::delay(ms) inside a coroutine.
    struct DelayAwaiter {
        qint64 ms;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            Clock::instance().schedule(ms, nullptr, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept { }
    };
    static DelayAwaiter delay(qint64 ms) { return DelayAwaiter { ms }; }
};
