#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

// Logs what a guarded call threw: "<tag> <what>", whatever the thrown value is.
void logGuardedFailure(const QString& tag, const std::exception_ptr& error);

// Calls a listener so that nothing it throws, a std::exception or any other value, goes past
// this call: the failure is logged under tag and the caller, and the listeners after this one,
// carry on. True when the call returned normally.
template <class F, class... Args> bool callGuarded(const QString& tag, F&& listener, Args&&... args) noexcept
{
    try {
        std::invoke(std::forward<F>(listener), std::forward<Args>(args)...);
        return true;
    } catch (...) {
        logGuardedFailure(tag, std::current_exception());
        return false;
    }
}
