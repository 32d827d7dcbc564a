#pragma once

#include "packages/chat/domain/entities/agent_phase.h"
#include "packages/chat/domain/entities/chat_enums.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

// One piece of a streamed reply: a response token, thinking text, an agent phase, the final done,
// or an error. Compared, hashed and printed by value.
class StreamEvent {
public:
    struct Token {
        QString token;
        StreamTokenType type = StreamTokenType::response;
        bool operator==(const Token&) const = default;
    };
    struct Thinking {
        QString content;
        bool operator==(const Thinking&) const = default;
    };
    struct Phase {
        AgentPhase phase;
        bool operator==(const Phase&) const = default;
    };
    struct Done {
        QString fullText;
        QString responseText;
        std::optional<QString> thinkingText;
        std::optional<QString> messageId;
        bool operator==(const Done&) const = default;
    };
    struct Error {
        QString message;
        // A detail: a second text or the cause; invalid when none. Compared deeply.
        QVariant error;
        bool operator==(const Error&) const = default;
    };

    static StreamEvent token(QString token, StreamTokenType type = StreamTokenType::response)
    {
        return StreamEvent(Token { std::move(token), type });
    }
    static StreamEvent thinking(QString content) { return StreamEvent(Thinking { std::move(content) }); }
    static StreamEvent phase(AgentPhase phase) { return StreamEvent(Phase { std::move(phase) }); }
    static StreamEvent done(QString fullText, QString responseText, std::optional<QString> thinkingText = std::nullopt,
        std::optional<QString> messageId = std::nullopt)
    {
        return StreamEvent(
            Done { std::move(fullText), std::move(responseText), std::move(thinkingText), std::move(messageId) });
    }
    static StreamEvent error(QString message, QVariant error = {})
    {
        return StreamEvent(Error { std::move(message), std::move(error) });
    }

    template <class T> const T* as() const { return std::get_if<T>(&m_value); }

    // Calls the handler of this event's variant with that variant's fields, in order.
    template <class OnDone, class OnError, class OnPhase, class OnThinking, class OnToken>
    auto when(OnDone&& done, OnError&& error, OnPhase&& phase, OnThinking&& thinking, OnToken&& token) const
    {
        if (const auto* d = as<Done>())
            return done(d->fullText, d->responseText, d->thinkingText, d->messageId);
        if (const auto* e = as<Error>())
            return error(e->message, e->error);
        if (const auto* p = as<Phase>())
            return phase(p->phase);
        if (const auto* t = as<Thinking>())
            return thinking(t->content);
        const Token& k = std::get<Token>(m_value);
        return token(k.token, k.type);
    }

    bool operator==(const StreamEvent& other) const = default;
    QString toString() const;

    // Which of the five variants, in the order of the table: token, thinking, phase, done, error.
    size_t variantIndex() const { return m_value.index(); }

private:
    using Value = std::variant<Token, Thinking, Phase, Done, Error>;
    explicit StreamEvent(Value value)
        : m_value(std::move(value))
    {
    }

    Value m_value;
};

size_t qHash(const StreamEvent& event, size_t seed = 0);
