/*
 * Turns a user id and a token into GET requests through the shared client. Each call passes a
 * path, the headers, the user_id query and the reply model's own fromJson as reader. The client's
 * task is returned as it is, not awaited here, so its result and its errors reach whoever awaits
 * it.
 */
#include "app/api/chat/chat_api.h"

#include "app/api/api_client.h"

namespace {

// The caller's token goes along; the client sends the stored one in its place.
HttpHeaders headersFor(const QString& token)
{
    return { { "Authorization", "Bearer " + token.toUtf8() } };
}

QueryParams queryFor(const QString& userId)
{
    return { { QStringLiteral("user_id"), userId } };
}

} // namespace

// Only a reference is kept, so the client must stay alive for as long as this object is used.
ChatApi::ChatApi(ApiClient& apiClient)
    : m_apiClient(apiClient)
{
}

QCoro::Task<IntakeResponseDataModel> ChatApi::getInTake(QString userId, QString token) const
{
    return m_apiClient.get<IntakeResponseDataModel>(
        QStringLiteral("/getIntake"), headersFor(token), &IntakeResponseDataModel::fromJson, queryFor(userId));
}

QCoro::Task<SessionsResponse> ChatApi::getSessionList(QString userId, QString token) const
{
    return m_apiClient.get<SessionsResponse>(
        QStringLiteral("/getPastSessions"), headersFor(token), &SessionsResponse::fromJson, queryFor(userId));
}

QCoro::Task<StreakResponse> ChatApi::getStreak(QString userId, QString token) const
{
    return m_apiClient.get<StreakResponse>(
        QStringLiteral("/getCurrentStreak"), headersFor(token), &StreakResponse::fromJson, queryFor(userId));
}
