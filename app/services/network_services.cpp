#include "app/services/network_services.h"

#include "app/api/http_errors.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/core/device/device_fingerprint_service.h"
#include "app/core/session/user_session.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

void addIfPresent(HttpHeaders& headers, const char* name, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        headers.append({ name, value->toUtf8() });
}

} // namespace

QCoro::Task<Json> NetworkService::postMethod(QString endpoint, Json body, bool isRetry)
{
    return request("POST", std::move(endpoint), WireJson::dumpUtf8(body), isRetry);
}

QCoro::Task<Json> NetworkService::getMethod(QString path, bool isRetry)
{
    return request("GET", std::move(path), std::nullopt, isRetry);
}

QCoro::Task<Json> NetworkService::request(QByteArray method, QString path, std::optional<QByteArray> body, bool isRetry)
{
    HttpRequest outgoing;
    outgoing.method = method;
    outgoing.url = QUrl(EnvConfig::apiBaseUrl() + path);
    outgoing.headers = co_await getAuthHeaders();
    const HttpHeaders outgoingHeaders = outgoing.headers;
    outgoing.body = body;
    outgoing.timeoutMs = kTimeoutMs;

    HttpResponse response;
    try {
        response = co_await HttpClient::send(std::move(outgoing));
    } catch (const TimeoutException&) {
        fail(QStringLiteral("Request timeout"));
    }

    const std::optional<QString> sentToken = SessionRefresh::bearerToken(outgoingHeaders);
    // The repeat carries the token just renewed: refused as well, no refresh will help.
    if (response.statusCode == 401 && isRetry && sentToken)
        SessionRefresh::refusedAgain(*sentToken);
    if (response.statusCode == 401 && !isRetry && !m_isRefreshing) {
        m_isRefreshing = true;
        // Forced: the session's current token is the one just refused. A refused refresh ends
        // the session.
        const std::optional<QString> fresh = co_await SessionRefresh::renew(sentToken.value_or(QString()));
        m_isRefreshing = false;
        if (fresh) {
            const Json repeated = co_await request(method, path, body, true);
            co_return repeated;
        }
    }
    co_return handleResponse(response);
}

QCoro::Task<HttpHeaders> NetworkService::getAuthHeaders()
{
    HttpHeaders headers { { "Content-Type", "application/json" }, { "Accept", "application/json" } };
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (token && !token->isEmpty())
            headers.append({ "Authorization", "Bearer " + token->toUtf8() });
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        addIfPresent(headers, "X-User-ID", userId);
        const std::optional<QString> deviceId = co_await DeviceFingerprintService::instance().getDeviceId();
        addIfPresent(headers, "X-Device-ID", deviceId);
    } catch (...) {
        qDebug().noquote() << "[NetworkService] Error collecting headers: " + exceptionText(std::current_exception());
    }
    co_return headers;
}

Json NetworkService::handleResponse(const HttpResponse& response)
{
    const bool success = response.isSuccess();
    if (response.body.isEmpty()) {
        if (success)
            return Json { { "success", true } };
        fail(QStringLiteral("HTTP %1: Empty response").arg(response.statusCode));
    }
    Json decoded;
    try {
        decoded = WireJson::parse(response.body);
    } catch (const JsonFormatError&) {
        fail(QStringLiteral("Invalid JSON response"));
    }
    if (success) {
        if (decoded.is_object())
            return decoded;
        Json wrapped = Json::object();
        wrapped["data"] = std::move(decoded);
        return wrapped;
    }
    if (decoded.is_object()) {
        for (const char* key : { "message", "error" }) {
            const auto value = decoded.find(key);
            if (value != decoded.end() && value->is_string())
                fail(value->get<QString>());
        }
    }
    fail(QStringLiteral("HTTP %1").arg(response.statusCode));
}
