/*
 * Separates the use cases from wherever messages come from: one awaited call yields a session's
 * history, while sending yields a stream of results, so a failure can arrive as an ordinary event.
 */
#pragma once

#include "packages/chat/domain/entities/message.h"
#include "packages/chat/domain/entities/stream_event.h"
#include "packages/core/domain/entities/result.h"
#include "packages/core/domain/streams/event_stream.h"

#include <QList>

#include <QCoro/QCoroTask>

// The chat module's messages, as results that never raise.
class ChatRepository {
public:
    virtual ~ChatRepository() = default;

    virtual QCoro::Task<Result<QList<Message>>> getChatHistory(QString sessionId) = 0;
    virtual EventStream<Result<StreamEvent>> sendMessageStreaming(QString message, QString sessionId, QString userId)
        = 0;
};
