#include "app/api/api_client.h"

#include "app/api/authentication_service.h"
#include "app/api/http_errors.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

namespace {

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The client's own headers, then the caller's: a caller's header replaces one of the same name,
// except Authorization, which always carries the token checked here.
HttpHeaders mergeHeaders(const QString& token, const HttpHeaders& callerHeaders)
{
    HttpHeaders headers { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token.toUtf8() },
        { "Accept", "application/json" }, { "X-Platform", "mobile" } };
    for (const auto& [name, value] : callerHeaders) {
        if (sameName(name, "Authorization"))
            continue;
        const auto existing = std::find_if(
            headers.begin(), headers.end(), [&name](const auto& entry) { return sameName(entry.first, name); });
        if (existing != headers.end())
            existing->second = value;
        else
            headers.append({ name, value });
    }
    return headers;
}

// A new token in place of expired, stored; none when the refresh failed or brought another user's
// token (another account signed in meanwhile): a request read for one user never goes as another.
QCoro::Task<QString> refreshedToken(QString expired)
{
    const QString fresh = co_await AuthenticationService::createNewToken();
    if (SessionRefresh::namesAnotherUser(expired, fresh))
        co_return QString();
    if (!fresh.isEmpty()) {
        // A named argument: GCC 12 mishandles a converted temporary inside co_await.
        const std::optional<QString> toStore = fresh;
        co_await UserSession::instance().saveToken(toStore);
    }
    co_return fresh;
}

} // namespace

ApiClient& ApiClient::instance()
{
    static ApiClient client;
    return client;
}

QUrl ApiClient::buildUri(const QString& path, const QueryParams& queryParams)
{
    const QString normalized = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    const QUrl url(EnvConfig::apiBaseUrl() + normalized);
    return queryParams.isEmpty() ? url : HttpClient::withQuery(url, queryParams);
}

QCoro::Task<Json> ApiClient::sendRequest(QUrl url, HttpHeaders headers, bool isRetry)
{
    std::exception_ptr failure;
    QString sent;
    try {
        const std::optional<QString> stored = co_await UserSession::instance().token();
        if (!stored || stored->isEmpty())
            throw UnauthorizedException(QStringLiteral("No authentication token found"));
        QString token = *stored;
        if (!isRetry && AuthenticationService::isTokenExpired(token)) {
            token = co_await refreshedToken(token);
            if (token.isEmpty())
                throw UnauthorizedException(QStringLiteral("Failed to refresh expired token"));
        }
        sent = token;
        const HttpResponse response = co_await makeHttpRequest(url, mergeHeaders(token, headers));
        // The repeat carries the token just renewed: refused as well, no refresh will help.
        if (isRetry && response.statusCode == 401)
            SessionRefresh::refusedAgain(token);
        const Json json = handleResponse(response);
        co_return json;
    } catch (...) {
        failure = std::current_exception();
    }

    try {
        std::rethrow_exception(failure);
    } catch (const UnauthorizedException& e) {
        if (isRetry || !e.message().contains(QLatin1String("Invalid token")))
            throw;
    } catch (const ApiException&) {
        throw;
    } catch (const SocketException&) {
        throw NetworkException(QStringLiteral("No internet connection"));
    } catch (const TimeoutException&) {
        throw NetworkException(QStringLiteral("Request timed out"));
    } catch (...) {
        throw ApiException(QStringLiteral("Unexpected error: ") + exceptionText(failure));
    }

    // The backend no longer accepts the token: refresh it and try once more. A refused refresh
    // ends the session.
    const std::optional<QString> fresh = co_await SessionRefresh::renew(sent);
    if (!fresh)
        throw UnauthorizedException(QStringLiteral("Session expired. Please login again."));
    const Json retried = co_await sendRequest(url, headers, true);
    co_return retried;
}

QCoro::Task<HttpResponse> ApiClient::makeHttpRequest(QUrl url, HttpHeaders headers)
{
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = std::move(headers);
    request.timeoutMs = kTimeoutMs;
    const HttpResponse response = co_await HttpClient::send(std::move(request));
    co_return response;
}

Json ApiClient::handleResponse(const HttpResponse& response)
{
    switch (response.statusCode) {
    case 200:
    case 201: {
        if (response.body.isEmpty())
            return Json::object();
        try {
            Json decoded = WireJson::parse(response.body);
            if (decoded.is_object())
                return decoded;
            Json wrapped = Json::object();
            wrapped["data"] = std::move(decoded);
            return wrapped;
        } catch (const std::exception& e) {
            throw ApiException(QStringLiteral("Failed to parse response: ") + QString::fromUtf8(e.what()));
        }
    }
    case 400:
        throw BadRequestException(extractErrorMessage(response));
    case 401:
        throw UnauthorizedException(extractErrorMessage(response));
    case 403:
        throw ForbiddenException(extractErrorMessage(response));
    case 404:
        throw NotFoundException(extractErrorMessage(response));
    case 500:
    case 502:
    case 503:
        throw ServerException(extractErrorMessage(response));
    default:
        throw ApiException(
            QStringLiteral("Unexpected status code: %1\n").arg(response.statusCode) + response.bodyText());
    }
}

QString ApiClient::extractErrorMessage(const HttpResponse& response)
{
    const QString body = response.bodyText();
    const QString fallback = body.isEmpty() ? QStringLiteral("Unknown error") : body;
    try {
        const Json decoded = WireJson::parse(response.body);
        if (!decoded.is_object())
            return fallback;
        for (const char* key : { "message", "error" }) {
            const auto value = decoded.find(key);
            if (value != decoded.end() && !value->is_null())
                return value->is_string() ? value->get<QString>() : fallback;
        }
        return QStringLiteral("Unknown error");
    } catch (const JsonFormatError&) {
        return fallback;
    }
}
