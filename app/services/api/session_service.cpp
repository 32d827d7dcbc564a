#include "app/services/api/session_service.h"

#include "app/api/authentication_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"

namespace {

void sessionServiceLog(const QString& line)
{
    qDebug().noquote() << "[SessionService] " + line;
}

} // namespace

QCoro::Task<std::optional<SessionsResponse>> SessionService::getPastSessions(
    QString userId, std::optional<QString> token, std::optional<Page> page)
{
    try {
        const QString valid = co_await AuthenticationService::validateAndRefreshToken(token);
        if (valid.isEmpty()) {
            sessionServiceLog(QStringLiteral("No valid token for the past sessions"));
            co_return std::nullopt;
        }
        QueryParams query = { { QStringLiteral("user_id"), userId } };
        if (page) {
            query.append({ QStringLiteral("offset"), QString::number(page->offset) });
            query.append({ QStringLiteral("limit"), QString::number(page->limit) });
        }
        const std::function<QCoro::Task<HttpResponse>()> request
            = [valid, query] { return makeGetRequest(QStringLiteral("getPastSessions"), valid, query); };
        const HttpResponse response = co_await retryRequest<HttpResponse>(request);
        if (response.statusCode != 200) {
            sessionServiceLog(QStringLiteral("Past sessions answered %1: ").arg(response.statusCode)
                + LogRedaction::body(response.bodyText()));
            co_return std::nullopt;
        }
        co_return SessionsResponse::fromJson(parseJsonResponse(response.bodyText()));
    } catch (...) {
        sessionServiceLog(QStringLiteral("Past sessions failed: ") + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}
