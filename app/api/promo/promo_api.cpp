#include "app/api/promo/promo_api.h"

#include "app/api/http_client.h"
#include "app/api/http_errors.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/utils/app_exception.h"
#include "app/utils/preferences.h"

namespace {

Json failure(Json message)
{
    return Json { { "success", false }, { "message", std::move(message) } };
}

} // namespace

Json PromoApi::resultOf(int status, const Json& reply)
{
    switch (status) {
    case 200:
        return Json { { "success", true }, { "message", WireJson::valueOr(reply, "message", "Promo code redeemed!") },
            { "coins_awarded", WireJson::valueOr(reply, "coins_awarded", 0) },
            { "new_balance", WireJson::valueOr(reply, "new_balance", nullptr) } };
    case 400:
        return failure(WireJson::valueOr(reply, "error", WireJson::valueOr(reply, "message", "Invalid promo code")));
    case 404:
        return failure("Promo code not found");
    case 409:
        return failure(WireJson::valueOr(reply, "error", "You have already used this code"));
    case 410:
        return failure(WireJson::valueOr(reply, "error", "This promo code has expired"));
    default:
        return failure(WireJson::valueOr(reply, "error", "Failed to redeem promo code"));
    }
}

QCoro::Task<Json> PromoApi::redeemPromoCode(QString code)
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!token || token->isEmpty())
        throw AppException(QStringLiteral("Please sign in to redeem promo codes"));

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(EnvConfig::apiBaseUrl() + QStringLiteral("/promo/redeem"));
    request.headers = { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token->toUtf8() } };
    request.body = WireJson::dumpUtf8(Json { { "code", code.trimmed().toUpper() } });
    request.timeoutMs = kTimeoutMs;
    HttpResponse response;
    try {
        response = co_await SessionRefresh::send(std::move(request));
    } catch (const TimeoutException&) {
        throw AppException(QStringLiteral("Request timed out. Please try again."));
    }
    qDebug().noquote() << QStringLiteral("[PromoApi] /promo/redeem → %1").arg(response.statusCode);

    const Json reply = WireJson::parse(response.body);
    if (response.statusCode == 404)
        co_return resultOf(404, reply);
    if (!reply.is_object())
        throw JsonFormatError(QStringLiteral("a JSON %1 is not a JSON object").arg(WireJson::kindName(reply)));
    co_return resultOf(response.statusCode, reply);
}
