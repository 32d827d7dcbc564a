#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// The outcome of a call that reports failure instead of raising it: data on success, an error text
// otherwise. Made only through success() and error(); returned, never thrown.
template <class T> class ApiResponse {
public:
    static ApiResponse success(std::optional<T> data) { return ApiResponse(std::move(data), std::nullopt, true); }
    static ApiResponse error(QString message) { return ApiResponse(std::nullopt, std::move(message), false); }

    const std::optional<T>& data() const { return m_data; }
    const std::optional<QString>& error() const { return m_error; }
    bool success() const { return m_success; }

    // With success and data: onSuccess(data), whose result is returned (wrapped in an optional
    // unless it is void). Otherwise onError(the error text, or "Unknown error"), and nothing.
    template <class OnError, class OnSuccess> auto when(OnError&& onError, OnSuccess&& onSuccess) const
    {
        using Result = std::invoke_result_t<OnSuccess, const T&>;
        const bool hasData = m_success && m_data.has_value();
        if constexpr (std::is_void_v<Result>) {
            if (hasData)
                onSuccess(*m_data);
            else
                onError(m_error.value_or(QStringLiteral("Unknown error")));
        } else {
            if (hasData)
                return std::optional<Result>(onSuccess(*m_data));
            onError(m_error.value_or(QStringLiteral("Unknown error")));
            return std::optional<Result>();
        }
    }

private:
    ApiResponse(std::optional<T> data, std::optional<QString> error, bool success)
        : m_data(std::move(data))
        , m_error(std::move(error))
        , m_success(success)
    {
    }

    std::optional<T> m_data;
    std::optional<QString> m_error;
    bool m_success = false;
};
