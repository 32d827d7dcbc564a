#pragma once

#include "app/core/async/completion.h"
#include "app/core/session/user_session.h"
#include "packages/core/clock/clock_timer.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The task's value, or none when it has not come within ms on the app's clock. The request goes
// on; its late answer is dropped. keepAlive: what the request needs until it ends (its service).
template <class T>
QCoro::Task<std::optional<T>> withinDeadline(QCoro::Task<T> task, qint64 ms, std::shared_ptr<const void> keepAlive = {})
{
    struct Race {
        Completion done;
        std::optional<T> value;
        std::shared_ptr<const void> keepAlive;
    };
    auto race = std::make_shared<Race>();
    race->keepAlive = std::move(keepAlive);
    [](QCoro::Task<T> running, std::shared_ptr<Race> state) -> QCoro::Task<> {
        T value = co_await std::move(running);
        if (!state->done.isCompleted()) {
            state->value = std::move(value);
            state->done.complete();
        }
    }(std::move(task), race);
    if (!race->done.isCompleted())
        ClockTimer::singleShot(
            ms, &UserSession::instance(), [race] { race->done.complete(QStringLiteral("timeout")); });
    co_await race->done;
    co_return race->value;
}
