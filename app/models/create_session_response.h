#pragma once

#include <QString>

// What the chat screen records when it starts a session.
struct CreateSessionResponse {
    // Empty when no session was made.
    QString sessionId;
    // "true" when a session was made, else "false".
    QString status;
    // The initial message the session was started with; empty when there is none.
    QString greetingMessage;

    bool operator==(const CreateSessionResponse&) const = default;
};
