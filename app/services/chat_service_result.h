#pragma once

#include <QString>

#include <optional>
#include <utility>

// The outcome of a chat-layer call that can fail: the value of a success or the message of an
// error. Made only through success() and error(); the field of the other case stays absent.
template <class T> class ChatServiceResult {
public:
    static ChatServiceResult success(T data) { return ChatServiceResult(std::move(data), std::nullopt, true); }
    static ChatServiceResult error(QString message)
    {
        return ChatServiceResult(std::nullopt, std::move(message), false);
    }

    const std::optional<T>& data() const { return m_data; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isSuccess() const { return m_isSuccess; }

private:
    ChatServiceResult(std::optional<T> data, std::optional<QString> errorMessage, bool isSuccess)
        : m_data(std::move(data))
        , m_errorMessage(std::move(errorMessage))
        , m_isSuccess(isSuccess)
    {
    }

    std::optional<T> m_data;
    std::optional<QString> m_errorMessage;
    bool m_isSuccess = false;
};
