/*
 * Builds requests for services that talk to the backend directly, sends them through
 * SessionRefresh and reduces the answers to what callers need. send() is the common path: it logs
 * the status and lets failures through, while objectOnSuccess() and succeedsOnline() wrap it with
 * a network check and turn failures into an empty or false result. The toast helpers serve
 * sendTellingUser(), which also tells the user what went wrong.
 */
#include "app/api/direct_request.h"

#include "app/api/session_refresh.h"
#include "app/core/notices/app_notices.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"

#include <QDebug>

QString DirectRequest::segment(const QString& id)
{
    // An id "a/b" becomes "a%2Fb" and so stays a single segment. Encode each id once only: a
    // second pass would turn "%" into "%25".
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QUrl DirectRequest::url(const QString& base, const QString& path, const QueryParams& query)
{
    // Strict parsing keeps the segments' percent-encoding exactly as it was made.
    const QUrl url(base + path, QUrl::StrictMode);
    return query.isEmpty() ? url : HttpClient::withQuery(url, query);
}

HttpHeaders DirectRequest::jsonHeaders(const QString& token)
{
    HttpHeaders headers { { "Content-Type", "application/json" } };
    headers.append(authorizationHeader(token));
    return headers;
}

HttpHeaders DirectRequest::authorizationHeader(const QString& token)
{
    return { { "Authorization", "Bearer " + token.toUtf8() } };
}

HttpRequest DirectRequest::request(
    QByteArray method, QUrl url, HttpHeaders headers, const std::optional<Json>& body, qint64 timeoutMs)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    // Without a body the field stays unset, which differs from sending an empty one.
    if (body)
        request.body = WireJson::dumpUtf8(*body);
    request.timeoutMs = timeoutMs;
    return request;
}

HttpRequest DirectRequest::jsonRequest(
    QByteArray method, QUrl url, const QString& token, const std::optional<Json>& body)
{
    return request(std::move(method), std::move(url), jsonHeaders(token), body);
}

QString DirectRequest::describe(const HttpRequest& request)
{
    return QString::fromLatin1(request.method) + QLatin1Char(' ')
        + LogRedaction::path(request.url.path(QUrl::FullyEncoded));
}

QCoro::Task<HttpResponse> DirectRequest::send(QString tag, HttpRequest request)
{
    // Taken first, because the request is moved away before the log line is written.
    const QString what = describe(request);
    // A refused token is refreshed once; the session is over when the refresh is refused.
    const HttpResponse response = co_await SessionRefresh::send(std::move(request));
    qDebug().noquote() << QStringLiteral("[%1] %2 → %3").arg(tag, what).arg(response.statusCode);
    co_return response;
}

QCoro::Task<std::optional<Json>> DirectRequest::objectOnSuccess(QString tag, HttpRequest request, bool createdToo)
{
    // Described before the move, since the catch block needs it after request has been given up.
    const QString what = describe(request);
    try {
        if (!CheckConnectivity::isNetworkConnected())
            co_return std::nullopt;
        const HttpResponse response = co_await send(tag, std::move(request));
        // object() raises inside this try block, so a 200 whose body is no JSON object is logged
        // and gives none, just like a failed request.
        if (response.statusCode == 200 || (createdToo && response.statusCode == 201))
            co_return object(response);
    } catch (...) {
        logFailure(tag, what);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> DirectRequest::succeedsOnline(QString tag, HttpRequest request)
{
    const QString what = describe(request);
    try {
        if (!CheckConnectivity::isNetworkConnected())
            co_return false;
        const HttpResponse response = co_await send(tag, std::move(request));
        // The body is not parsed, so an empty or unreadable one still counts as success. A 201 or
        // 204 does not.
        co_return response.statusCode == 200;
    } catch (...) {
        logFailure(tag, what);
    }
    co_return false;
}

Json DirectRequest::object(const HttpResponse& response)
{
    Json json = WireJson::parse(response.body);
    // Valid JSON such as a list is raised as the same JsonFormatError as malformed text, so
    // callers need only one handler for both.
    if (!json.is_object())
        throw JsonFormatError(QStringLiteral("expected a JSON object, found %1").arg(WireJson::kindName(json)));
    return json;
}

QString DirectRequest::errorText(const HttpResponse& response, const QString& fallback)
{
    try {
        const Json json = object(response);
        // {"error": "Full"} gives "Full"; {"error": 5}, a missing key or an unreadable body gives
        // the fallback.
        if (const auto error = json.find("error"); error != json.end() && error->is_string())
            return error->get<QString>();
    } catch (const JsonFormatError&) {
    }
    return fallback;
}

std::optional<QString> DirectRequest::textOf(const Json& object, const char* key)
{
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return std::nullopt;
    // Text is taken without its JSON quotes, which dump() would keep; a number 5 becomes "5" and
    // true becomes "true".
    return value->is_string() ? value->get<QString>() : WireJson::dump(*value);
}

void DirectRequest::logFailure(const QString& tag, const QString& what)
{
    // std::current_exception() is null outside a handler, so call this only while the exception is
    // being handled. The texts go into a single arg() call, which keeps a "%2F" in the path from
    // being read as a place marker.
    qDebug().noquote() << QStringLiteral("[%1] %2 failed: %3").arg(tag, what, exceptionText(std::current_exception()));
}

bool DirectRequest::onlineOrToast()
{
    if (CheckConnectivity::isNetworkConnected())
        return true;
    // The toast is posted here, so a caller that gets false should just stop and show nothing
    // more.
    AppNotices::instance().post(QStringLiteral("No Internet Connection"));
    return false;
}

void DirectRequest::toast(const QString& text)
{
    if (!text.isEmpty())
        AppNotices::instance().post(text);
}
