#include "packages/core/clock/clock_timeout.h"

#include "packages/core/clock/clock.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace {

struct Race {
    std::coroutine_handle<> waiter;
    bool finished = false;
    bool timedOut = false;
    std::exception_ptr error;
    Clock::TimerId timer = 0;

    void wake()
    {
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

struct RaceAwaiter {
    std::shared_ptr<Race> race;
    bool await_ready() const noexcept { return race->finished || race->timedOut; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { race->waiter = handle; }
    void await_resume() const noexcept { }
};

QCoro::Task<> runTask(QCoro::Task<> task, std::shared_ptr<Race> race)
{
    try {
        co_await task;
    } catch (...) {
        race->error = std::current_exception();
    }
    if (race->timedOut)
        co_return;
    race->finished = true;
    Clock::instance().cancel(race->timer);
    race->wake();
}

} // namespace

QCoro::Task<bool> completesWithin(QCoro::Task<> task, qint64 ms)
{
    auto race = std::make_shared<Race>();
    race->timer = Clock::instance().schedule(ms, nullptr, [race] {
        if (race->finished)
            return;
        race->timedOut = true;
        race->wake();
    });
    runTask(std::move(task), race); // runs on by itself; the race tells how it ended
    RaceAwaiter awaiter { race };
    co_await awaiter;
    if (race->timedOut)
        co_return false;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return true;
}
