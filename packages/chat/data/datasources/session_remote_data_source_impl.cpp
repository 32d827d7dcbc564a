/*
 * Obtains the user's session of the day with one POST. createDailySession() sends the user's id,
 * waits for the answer, raises RemoteDataException for any status but 200, and converts the JSON
 * into a SessionDTO, whether the session is wrapped or not.
 */
#include "packages/chat/data/datasources/session_remote_data_source_impl.h"

#include "packages/chat/data/datasources/remote_data_exception.h"

SessionRemoteDataSourceImpl::SessionRemoteDataSourceImpl(QString baseUrl, TokenSource tokenSource)
    : m_baseUrl(std::move(baseUrl))
    , m_tokenSource(std::move(tokenSource))
{
}

QCoro::Task<SessionDTO> SessionRemoteDataSourceImpl::createDailySession(QString userId)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_baseUrl + QStringLiteral("/createDailySession"));
    // The token source is asked on each call; an unset one gives an empty token.
    request.headers = chatRequestHeaders(m_tokenSource ? m_tokenSource() : QString());
    request.body = WireJson::dumpUtf8(Json { { "user_id", userId } });
    QCoro::Task<HttpResponse> sending = HttpClient::send(std::move(request));
    const HttpResponse response = co_await sending;
    if (response.statusCode != 200)
        throw RemoteDataException(QStringLiteral("Failed to create daily session: %1").arg(response.statusCode));
    const Json body = WireJson::parse(response.body);
    // The backend answers {"session": {...}}; read as a whole, that would be a session without an
    // id, and every message sent in it would be refused.
    const JsonReader reader(body, QStringLiteral("daily session"));
    // A session_id at the top level wins even when a session object is present. With neither, the
    // whole body still goes to SessionDTO::fromJson().
    if (!reader.has("session_id")) {
        if (const Json* session = reader.optObject("session"))
            co_return SessionDTO::fromJson(*session);
    }
    co_return SessionDTO::fromJson(body);
}
