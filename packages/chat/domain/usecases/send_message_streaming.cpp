/*
 * Trims the text and hands it with both ids to the repository, whose stream is returned as it is.
 * Blank text yields a ready-made stream of one failure instead, so a caller handles both outcomes
 * with the same listener.
 */
#include "packages/chat/domain/usecases/send_message_streaming.h"

SendMessageStreaming::SendMessageStreaming(std::shared_ptr<ChatRepository> repository)
    : m_repository(std::move(repository))
{
}

EventStream<Result<StreamEvent>> SendMessageStreaming::call(SendMessageStreamingParams params)
{
    const QString message = params.message.trimmed();
    if (message.isEmpty()) {
        return EventStream<Result<StreamEvent>>::fromEvents(
            { Result<StreamEvent>::failure(Failure::validation(QStringLiteral("Message cannot be empty"))) });
    }
    return m_repository->sendMessageStreaming(message, params.sessionId, params.userId);
}
