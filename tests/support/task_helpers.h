#pragma once

#include "app/platform/platform_exception.h"

#include <QString>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Runs a coroutine to its end from a test, with the event loop turning. Unlike QCoro::waitFor,
// an exception thrown by the task reaches the caller instead of hanging the loop.
namespace TaskTest {

namespace detail {
template <class T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value = true;
        } else {
            outcome->value = co_await task;
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
} // namespace detail

// A task started in the background, for tests that answer a browser or move a virtual clock
// while it runs.
template <class T>
class Running {
public:
    explicit Running(QCoro::Task<T> task)
        : m_outcome(std::make_shared<detail::Outcome<T>>())
    {
        detail::capture(std::move(task), m_outcome);
    }

    bool done() const { return m_outcome->done; }
    std::exception_ptr error() const { return m_outcome->error; }
    // The task's value once it is done; raises its exception.
    T result() const
    {
        if (!m_outcome->done)
            throw std::runtime_error("task has not finished");
        if (m_outcome->error)
            std::rethrow_exception(m_outcome->error);
        if constexpr (!std::is_void_v<T>)
            return *m_outcome->value;
    }
    // Turns the event loop (real time) until the task ends, then gives its value.
    T finish(int timeoutMs = 10'000) const
    {
        if (!m_outcome->done && !QTest::qWaitFor([this] { return m_outcome->done; }, timeoutMs))
            throw std::runtime_error("task did not finish in time");
        return result();
    }

private:
    std::shared_ptr<detail::Outcome<T>> m_outcome;
};

template <class T>
Running<T> start(QCoro::Task<T> task)
{
    return Running<T>(std::move(task));
}

template <class T>
bool isDone(const Running<T>& running)
{
    return running.done();
}

template <class T>
T finish(const Running<T>& running, int timeoutMs = 10'000)
{
    return running.finish(timeoutMs);
}

template <class T>
T waitForTask(QCoro::Task<T> task, int timeoutMs = 10'000)
{
    return Running<T>(std::move(task)).finish(timeoutMs);
}

// Runs the task to its end; the text of what it raised (what() of a std::exception), or empty
// text when it succeeded.
template <class T>
QString failureText(QCoro::Task<T> task, int timeoutMs = 10'000)
{
    try {
        waitForTask(std::move(task), timeoutMs);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Runs the task to its end; the code of the PlatformException it raised, or empty text when it
// raised none.
template <class T> QString platformCode(QCoro::Task<T> task, int timeoutMs = 10'000)
{
    try {
        waitForTask(std::move(task), timeoutMs);
    } catch (const PlatformException& e) {
        return e.code();
    } catch (...) {
    }
    return {};
}

} // namespace TaskTest
