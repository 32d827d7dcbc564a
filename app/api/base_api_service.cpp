/*
 * Carries out the requests that the typed call templates of BaseApiService hand over. perform()
 * checks the network and the token, builds one request and sends it in a loop until it has an
 * answer or may not try again. It yields either a response of whatever status or a text saying why
 * there was none; makeRequest() then reads a 2xx body or has parseErrorResponse() turn the answer
 * into an error text. Nothing is kept between calls.
 */
#include "app/api/base_api_service.h"

#include "app/api/http_errors.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"
#include "app/utils/log_redaction.h"
#include "packages/core/clock/clock.h"

#include <stdexcept>

HttpHeaders BaseApiService::getAuthHeaders(const QString& token)
{
    return { { "Content-Type", "application/json" }, { "Accept", "application/json" },
        { "Authorization", "Bearer " + token.toUtf8() } };
}

bool BaseApiService::isTokenExpired(const QString& token)
{
    return JwtDecoder::isExpired(token);
}

QUrl BaseApiService::buildUri(const QString& endpoint, const QueryParams& queryParams)
{
    const QUrl url(EnvConfig::apiBaseUrl() + QLatin1Char('/') + endpoint);
    return queryParams.isEmpty() ? url : HttpClient::withQuery(url, queryParams);
}

bool BaseApiService::worthRepeating(const QByteArray& method, const std::exception_ptr& failure)
{
    if (isRefusedRedirect(failure))
        return false;
    // Rethrowing is how the type held in an exception_ptr is found. After a timeout the backend
    // may have acted already, so the method decides; other failures reach the final return and may
    // be repeated.
    try {
        std::rethrow_exception(failure);
    } catch (const TimeoutException&) {
        return HttpClient::isIdempotent(method);
    } catch (...) {
    }
    return true;
}

QCoro::Task<BaseApiService::Outcome> BaseApiService::perform(
    QString endpoint, QByteArray method, QString token, std::optional<Json> body, QueryParams queryParams)
{
    // Three states: empty when the check itself raised, which returns its error text, false when
    // offline, true when online. Only the last goes on to send.
    std::optional<bool> online;
    QString checkFailure;
    try {
        online = CheckConnectivity::isNetworkConnected();
    } catch (...) {
        checkFailure = getErrorMessage(std::current_exception());
    }
    if (!online)
        co_return Outcome(checkFailure);
    if (!*online)
        co_return Outcome(QStringLiteral("No Internet Connection"));
    if (isTokenExpired(token))
        co_return Outcome(QStringLiteral("Token expired"));

    HttpRequest request;
    // sendRequest() compares exact upper-case names, so "get" would be rejected as unsupported
    // without this.
    request.method = method.toUpper();
    request.url = buildUri(endpoint, queryParams);
    request.headers = getAuthHeaders(token);
    if (body)
        request.body = WireJson::dumpUtf8(*body);
    request.timeoutMs = kAttemptTimeoutMs;

    for (int attempt = 1;; ++attempt) {
        // Kept outside the handler because C++ forbids co_await inside a catch block, and the
        // delay below has to be awaited.
        std::exception_ptr failure;
        try {
            const HttpResponse response = co_await sendRequest(request);
            // An answer of any status ends the loop, a 500 included; only a raised failure leads
            // to another attempt.
            co_return Outcome(response);
        } catch (...) {
            failure = std::current_exception();
        }
        qDebug().noquote() << QStringLiteral("[BaseApiService] %1 %2 attempt %3 failed: ")
                                  .arg(QString::fromLatin1(request.method), LogRedaction::path(endpoint))
                                  .arg(attempt)
                + exceptionText(failure);
        if (attempt == kMaxAttempts || !worthRepeating(request.method, failure))
            co_return Outcome(getErrorMessage(failure));
        // Attempts 1, 2 and 3 are followed by waits of 2000, 4000 and 6000 ms; the fourth returns
        // above, so it has no wait.
        const qint64 waitMs = attempt * 2000;
        co_await Clock::delay(waitMs);
    }
}

QCoro::Task<HttpResponse> BaseApiService::sendRequest(HttpRequest request)
{
    // A reference into request, so it must not be read once request has been moved into the send
    // call. This is a plain function returning a task, so an unsupported method raises at the call
    // itself, which perform() makes inside its try block.
    const QByteArray& method = request.method;
    if (method == "GET" || method == "DELETE")
        request.body.reset();
    else if (method != "POST" && method != "PUT" && method != "PATCH")
        throw std::invalid_argument("Unsupported HTTP method: " + method.toStdString());
    // A refused token is refreshed once; the session is over when the refresh is refused.
    return SessionRefresh::send(std::move(request));
}

QString BaseApiService::parseErrorResponse(const HttpResponse& response)
{
    try {
        const Json decoded = WireJson::parse(response.body);
        if (decoded.is_object()) {
            // "error" wins over "message", and a value that is not text is passed over: {"error":
            // 5, "message": "Full"} gives "Full". An object with neither gives just "Error 500"
            // for a 500.
            for (const char* key : { "error", "message" }) {
                const auto value = decoded.find(key);
                if (value != decoded.end() && value->is_string())
                    return value->get<QString>();
            }
            return QStringLiteral("Error %1").arg(response.statusCode);
        }
    } catch (const JsonFormatError&) {
    }
    // Reached when the body is not JSON or not an object, as with a gateway's HTML page: a 502
    // then reads "Error 502: Bad Gateway" if that reason phrase came along.
    const QString reason
        = response.reasonPhrase.isEmpty() ? QStringLiteral("null") : QString::fromUtf8(response.reasonPhrase);
    return QStringLiteral("Error %1: ").arg(response.statusCode) + reason;
}

QString BaseApiService::getErrorMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException&) {
        return QStringLiteral("Request timed out. Please try again.");
    } catch (const JsonFormatError& e) {
        return QStringLiteral("Response format error: ") + e.message();
    } catch (...) {
    }
    const QString text = exceptionText(error);
    // Failures without a type of their own are told apart by their wording, so changing an
    // exception's text can change the message the user gets.
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("socket")) || lower.contains(QLatin1String("connection")))
        return QStringLiteral("Network connection issue. Please check your internet.");
    return QStringLiteral("An unexpected error occurred: ") + text;
}
