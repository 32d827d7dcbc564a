/*
 * Holds one chat message as a plain value whose optional fields keep "not known" apart from empty
 * or false.
 */
#pragma once

#include "packages/chat/domain/entities/agent_phase.h"
#include "packages/chat/domain/entities/chat_enums.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One message of the chat module's conversation.
struct Message {
    QString id;
    QString sessionId;
    QString content;
    MessageSender sender = MessageSender::user;
    QDateTime timestamp;
    std::optional<QString> thinkingContent;
    // Nothing fills it yet.
    std::optional<QList<AgentPhase>> agentPhases;
    std::optional<bool> isSaved;
    std::optional<MessageStatus> status;

    // Present but empty thinking text counts as none.
    bool hasThinking() const { return thinkingContent && !thinkingContent->isEmpty(); }

    bool operator==(const Message& other) const;
    QString toString() const;
};

// Must cover no field that operator== ignores, or equal messages could hash differently.
size_t qHash(const Message& message, size_t seed = 0);
