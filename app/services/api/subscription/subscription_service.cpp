#include "app/services/api/subscription/subscription_service.h"

#include "app/api/authentication_service.h"

#include <functional>

namespace {

void subscriptionServiceLog(const QString& line)
{
    qDebug().noquote() << "[SubscriptionService] " + line;
}

Json inactive(const QString& message)
{
    return Json { { "active", false }, { "message", message } };
}

} // namespace

QCoro::Task<Json> SubscriptionService::checkSubscription(std::optional<QString> token, QString userId)
{
    Json answer;
    try {
        const QString valid = co_await AuthenticationService::validateAndRefreshToken(token);
        if (valid.isEmpty()) {
            answer = inactive(QStringLiteral("Authentication failed"));
        } else {
            const QString endpoint = QStringLiteral("checkSubscription");
            const std::function<QCoro::Task<HttpResponse>()> request = [endpoint, valid, userId] {
                return makeGetRequest(endpoint, valid, QueryParams { { QStringLiteral("user_id"), userId } });
            };
            const HttpResponse response = co_await retryRequest<HttpResponse>(request);
            logResponse(endpoint, response);
            const Json reply = parseJsonResponse(response.bodyText());
            answer = response.statusCode == 200
                ? reply
                : inactive(WireJson::textOr(reply, { "error" }, QStringLiteral("Error %1").arg(response.statusCode)));
        }
    } catch (...) {
        const QString message = getErrorMessage(std::current_exception());
        subscriptionServiceLog("checkSubscription failed: " + message);
        answer = inactive(message);
    }
    co_return answer;
}

QCoro::Task<Json> SubscriptionService::getSubscriptionDetails(std::optional<QString> token, QString userId)
{
    Json details;
    try {
        const Json status = co_await checkSubscription(token, userId);
        if (status.value("active", Json()) == true) {
            details = Json { { "active", true }, { "plan_type", WireJson::valueOr(status, "plan_type", "unknown") },
                { "expiration_date", WireJson::valueOr(status, "expiration_date", nullptr) },
                { "features", WireJson::valueOr(status, "features", Json::array()) },
                { "auto_renew", WireJson::valueOr(status, "auto_renew", false) } };
        } else {
            details = Json { { "active", false }, { "plan_type", "free" },
                { "message", WireJson::valueOr(status, "message", "No active subscription") } };
        }
    } catch (...) {
        const QString message = getErrorMessage(std::current_exception());
        subscriptionServiceLog("getSubscriptionDetails failed: " + message);
        details = Json { { "active", false }, { "plan_type", "free" }, { "message", message } };
    }
    co_return details;
}
