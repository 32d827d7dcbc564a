/*
 * Reads the coin balance and posts redemptions and refunds, giving back the reply object. redeem
 * and refundGracePeriod only build a body and choose an error prefix; post sends them and
 * readReply judges the answer. getBalance checks the status itself and reports nothing but its
 * number. The wallet day comes from resetDate, which reads the app's Clock rather than the system
 * time directly.
 */
#include "app/services/api/credits/credits_service.h"

#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"
#include "packages/core/clock/clock.h"

#include <QDateTime>

namespace {

constexpr int kWalletDayStartHour = 6;

void creditsServiceLog(const QString& line)
{
    qDebug().noquote() << "[CreditsService] " + line;
}

} // namespace

QString CreditsService::resetDate()
{
    // Read once, so that date and hour belong to the same moment even around midnight.
    const QDateTime now = Clock::instance().now().toLocalTime();
    QDate day = now.date();
    // At 05:59 on 1 March the wallet day is still the last of February; at 06:00 it becomes 1
    // March.
    if (now.time().hour() < kWalletDayStartHour)
        day = day.addDays(-1);
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString CreditsService::failureText(const std::exception_ptr& error)
{
    return exceptionText(error);
}

Json CreditsService::readReply(const HttpResponse& response, const QString& failurePrefix)
{
    // This parse stands outside the try, so a 200 with an unreadable body raises JsonFormatError,
    // not the prefixed AppException.
    if (response.statusCode == 200)
        return parseJsonResponse(response.bodyText());
    Json reply;
    try {
        reply = parseJsonResponse(response.bodyText());
    } catch (const JsonFormatError&) {
        // A 502 with an HTML body gives, for a redemption, "Redeem failed: HTTP 502".
        throw AppException(failurePrefix + QStringLiteral("HTTP %1").arg(response.statusCode));
    }
    throw AppException(
        failurePrefix + WireJson::textOr(reply, { "error", "message" }, QStringLiteral("unknown_error")));
}

QCoro::Task<Json> CreditsService::getBalance(QString token)
{
    const QString endpoint = QStringLiteral("/credits/balance");
    // Named locals of the exact parameter types: GCC 12 mishandles converted temporaries here.
    const std::optional<QString> authToken = token;
    const std::optional<QueryParams> query = QueryParams { { QStringLiteral("local_date"), resetDate() } };
    const HttpResponse response = co_await makeGetRequest(endpoint, authToken, query);
    logResponse(endpoint, response);
    if (response.statusCode != 200)
        throw AppException(QStringLiteral("Failed to fetch credits balance: %1").arg(response.statusCode));
    const Json balance = parseJsonResponse(response.bodyText());
    co_return balance;
}

// Arguments are taken by value and so live in the coroutine frame: redeem and refundGracePeriod
// return while the request is still under way.
QCoro::Task<Json> CreditsService::post(QString endpoint, QString token, Json body, QString failurePrefix)
{
    // Named for the same compiler reason as in getBalance.
    const std::optional<QString> authToken = token;
    const std::optional<Json> sent = body;
    const HttpResponse response = co_await makePostRequest(endpoint, authToken, sent);
    const Json reply = readReply(response, failurePrefix);
    co_return reply;
}

QCoro::Task<Json> CreditsService::redeem(QString productCode, QString token, std::optional<double> amount)
{
    Json body = { { "product_code", productCode }, { "local_date", resetDate() } };
    // Zero is still sent; only an absent amount leaves the key out.
    if (amount)
        body["amount"] = *amount;
    creditsServiceLog("Redeeming " + productCode);
    // The prefix ends in a colon and a space because readReply joins the reason straight onto it.
    return post(QStringLiteral("/credits/redeem"), std::move(token), body, QStringLiteral("Redeem failed: "));
}

QCoro::Task<Json> CreditsService::refundGracePeriod(std::optional<QString> sessionId, QString token, double amount)
{
    Json body = { { "amount", amount }, { "reason", "partner_left_early" } };
    // An empty id names no session: the key goes only with one.
    if (sessionId && !sessionId->isEmpty())
        body["session_id"] = *sessionId;
    creditsServiceLog(QStringLiteral("Requesting a refund of %1 coins").arg(amount));
    return post(QStringLiteral("/credits/refund"), std::move(token), body, QStringLiteral("Refund failed: "));
}
