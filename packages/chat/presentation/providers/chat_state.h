#pragma once

#include "packages/chat/domain/entities/message.h"
#include "packages/chat/domain/entities/session.h"

#include <QList>
#include <QString>

#include <optional>

// What the chat module's screen shows.
struct ChatState {
    std::optional<Session> session {};
    QList<Message> messages;
    bool isLoading = false;
    bool isStreaming = false;
    std::optional<QString> error {};
    QString currentStreamingText;

    // The fields a copy changes; every other field is kept, except error: a copy always takes the
    // given error, so a copy made without one clears it.
    struct Changes {
        std::optional<std::optional<Session>> session {};
        std::optional<QList<Message>> messages {};
        std::optional<bool> isLoading {};
        std::optional<bool> isStreaming {};
        std::optional<QString> error {};
        std::optional<QString> currentStreamingText {};
    };
    ChatState copyWith(Changes changes) const;

    bool operator==(const ChatState&) const = default;
};
