/*
 * Calls the remote data source and hands its outcome on as Result values, so errors caught here
 * reach the caller as network failures. History is one awaited list; a reply is a stream whose
 * events are wrapped one by one as they arrive.
 */
#include "packages/chat/data/repositories/chat_repository_impl.h"

#include "packages/chat/data/repositories/error_text.h"

ChatRepositoryImpl::ChatRepositoryImpl(std::shared_ptr<ChatRemoteDataSource> remoteDataSource)
    : m_remoteDataSource(std::move(remoteDataSource))
{
}

QCoro::Task<Result<QList<Message>>> ChatRepositoryImpl::getChatHistory(QString sessionId)
{
    // Held for the call: the data source may be replaced meanwhile.
    const std::shared_ptr<ChatRemoteDataSource> source = m_remoteDataSource;
    QString error;
    try {
        QCoro::Task<QList<MessageDTO>> loading = source->getChatHistory(sessionId);
        const QList<MessageDTO> records = co_await loading;
        QList<Message> messages;
        messages.reserve(records.size());
        for (const MessageDTO& record : records)
            messages.append(record.toDomain());
        co_return Result<QList<Message>>::success(messages);
    } catch (...) {
        // Must run inside the handler, because currentErrorText rethrows the exception in flight.
        // The text is then carried out to the failure below.
        error = currentErrorText();
    }
    co_return Result<QList<Message>>::failure(Failure::network(QStringLiteral("Failed to get chat history: ") + error));
}

EventStream<Result<StreamEvent>> ChatRepositoryImpl::sendMessageStreaming(
    QString message, QString sessionId, QString userId)
{
    using Sink = EventStream<Result<StreamEvent>>::Sink;
    EventStream<StreamEvent> events = m_remoteDataSource->sendMessageStreaming(message, sessionId, userId);
    // The lambda takes over the source stream, which keeps it alive after this method returns. An
    // event of the error variant is still forwarded as a success and does not close the sink.
    return EventStream<Result<StreamEvent>>([events = std::move(events)](const std::shared_ptr<Sink>& sink) mutable {
        StreamSubscription subscription
            = events.listen([sink](const StreamEvent& event) { sink->add(Result<StreamEvent>::success(event)); },
                [sink](const QString& error) {
                    // Added before the close, so that the failure precedes the end of the stream.
                    sink->add(Result<StreamEvent>::failure(Failure::network(QStringLiteral("Stream error: ") + error)));
                    sink->close();
                },
                [sink] { sink->close(); });
        // Cancelling the forwarded stream stops the data source's stream.
        sink->setOnCancel([subscription]() mutable { subscription.cancel(); });
    });
}
