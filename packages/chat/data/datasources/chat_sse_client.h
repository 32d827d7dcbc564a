#pragma once

#include "app/utils/wire_json.h"
#include "packages/chat/domain/entities/stream_event.h"
#include "packages/core/domain/streams/event_stream.h"

#include <QString>

// Posts one message of the chat module to the companion's streaming endpoint and turns the
// event-stream answer into StreamEvents: response tokens, thinking text, agent phases, then one
// done or one error. The stream never fails as a stream: every failure is one error event.
class ChatSSEClient {
public:
    // The stream ends with a time-out error when no byte arrives for this long.
    static constexpr qint64 kSilenceTimeoutMs = 60'000;

    ChatSSEClient(QString baseUrl, QString token);

    // POSTs body to the base address followed by endpoint once the stream is listened to.
    EventStream<StreamEvent> stream(Json body, const QString& endpoint) const;

private:
    class Reading;

    QString m_baseUrl;
    QString m_token;
};
