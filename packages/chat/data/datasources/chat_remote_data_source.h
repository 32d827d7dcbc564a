#pragma once

#include "packages/chat/data/models/message_dto.h"
#include "packages/chat/domain/entities/stream_event.h"
#include "packages/core/domain/streams/event_stream.h"

#include <QList>

#include <QCoro/QCoroTask>

// The chat module's backend calls for messages.
class ChatRemoteDataSource {
public:
    virtual ~ChatRemoteDataSource() = default;

    // The stored messages of a session; raises on any failure.
    virtual QCoro::Task<QList<MessageDTO>> getChatHistory(QString sessionId) = 0;
    // The companion's reply to message, as it streams.
    virtual EventStream<StreamEvent> sendMessageStreaming(QString message, QString sessionId, QString userId) = 0;
};
