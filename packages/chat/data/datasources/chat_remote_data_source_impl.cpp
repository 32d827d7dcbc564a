/*
 * Makes the chat backend's two message calls. getChatHistory() awaits one GET and converts the
 * items of its answer, while sendMessageStreaming() builds the JSON body and leaves the request
 * and the reading of the reply to ChatSSEClient. Both ask the token source anew, so a changed
 * token counts from the next call.
 */
#include "packages/chat/data/datasources/chat_remote_data_source_impl.h"

#include "app/utils/iso_date_time.h"
#include "packages/chat/data/datasources/chat_sse_client.h"
#include "packages/chat/data/datasources/remote_data_exception.h"

ChatRemoteDataSourceImpl::ChatRemoteDataSourceImpl(QString baseUrl, TokenSource tokenSource)
    : m_baseUrl(std::move(baseUrl))
    , m_tokenSource(std::move(tokenSource))
{
}

QCoro::Task<QList<MessageDTO>> ChatRemoteDataSourceImpl::getChatHistory(QString sessionId)
{
    HttpRequest request;
    request.method = "GET";
    request.url = HttpClient::withQuery(
        QUrl(m_baseUrl + QStringLiteral("/getChatHistory")), { { QStringLiteral("session_id"), sessionId } });
    request.headers = headers();
    QCoro::Task<HttpResponse> sending = HttpClient::send(std::move(request));
    const HttpResponse response = co_await sending;
    // Success is 200 alone; even a 204 is raised as a failure.
    if (response.statusCode != 200)
        throw RemoteDataException(QStringLiteral("Failed to get chat history: %1").arg(response.statusCode));
    const Json body = WireJson::parse(response.body);
    const JsonReader reader(body, QStringLiteral("chat history"));
    QList<MessageDTO> messages;
    // When optArray() gives null the result is an empty list, not an exception.
    if (const Json* items = reader.optArray("items")) {
        for (const Json& item : *items)
            messages.append(MessageDTO::fromJson(item));
    }
    co_return messages;
}

EventStream<StreamEvent> ChatRemoteDataSourceImpl::sendMessageStreaming(
    QString message, QString sessionId, QString userId)
{
    // The token and the timestamp are taken when the stream is made, so one listened to later
    // still sends these values.
    const QString token = authToken();
    Json body = Json::object();
    body["session_id"] = sessionId;
    body["message"] = message;
    body["user_id"] = userId;
    body["language"] = "en";
    body["communication_mode"] = "text";
    body["timestamp"] = IsoDateTime::now().toString();
    body["stream"] = true;
    // The client is a temporary: the stream it returns keeps its own copies of the address, token
    // and body.
    return ChatSSEClient(m_baseUrl, token).stream(std::move(body), getEndpoint());
}

HttpHeaders ChatRemoteDataSourceImpl::headers() const
{
    return chatRequestHeaders(authToken());
}

QString ChatRemoteDataSourceImpl::authToken() const
{
    return m_tokenSource ? m_tokenSource() : QString();
}

QString ChatRemoteDataSourceImpl::getEndpoint()
{
    return QStringLiteral("/talkToTalvio/stream/v2");
}
