/*
 * Gives API calls one common path and the helpers around it. The request methods encode their body
 * and go through send, which checks the network, builds URL and headers and passes the request to
 * SessionRefresh. Around that path, afterFailedAttempt tells a retry loop how long to wait or
 * raises the error, parseJsonResponse turns a body into an object, and getErrorMessage turns an
 * exception into text for the user. Requests share deviceId, which initDeviceFingerprint fills and
 * createHeaders reads, so it should run before requests that need that header.
 */
#include "app/api/api_base_service.h"

#include "app/api/api_url.h"
#include "app/api/http_errors.h"
#include "app/api/session_refresh.h"
#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/device/device_fingerprint_service.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/utils/check_connectivity.h"
#include "app/utils/exception_text.h"
#include "app/utils/language_store.h"
#include "app/utils/log_redaction.h"
#include "app/utils/timezone_helper.h"

#include <QRegularExpression>

namespace {

// Used for the analytics values only; what ends the retries is kMaxAttempts. Change the two
// together, or is_final_attempt will no longer match the attempt that gives up.
constexpr int kMaxRetries = 3;

void track(const char* event, const QVariantMap& properties)
{
    MixpanelAnalyticsService::instance().track(QString::fromLatin1(event), properties);
}

QString twoDigits(int value)
{
    // Pads with a zero on the left: 5 becomes "05", 12 stays "12".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The offset as a duration: hours, then minutes, seconds and microseconds ("-8:00:00.000000").
QString offsetAsDuration(int offsetSeconds)
{
    // The sign is written separately, so the divisions work on the magnitude. 19800 gives 19800 /
    // 3600 = 5 hours and 330 % 60 = 30 minutes, "5:30:00.000000"; the hours are not padded.
    const int magnitude = std::abs(offsetSeconds);
    return QStringLiteral("%1%2:%3:%4.000000")
        .arg(offsetSeconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 3600)
        .arg(twoDigits(magnitude / 60 % 60), twoDigits(magnitude % 60));
}

// "+05:30", "-08:00", "+00:00".
QString offsetFormatted(int offsetSeconds)
{
    // The sign comes from the original seconds, because the hours alone can lose it: -1800 is 30
    // minutes, 0 hours, and still has to read "-00:30". Seconds beyond a whole minute are dropped.
    const int minutes = std::abs(offsetSeconds) / 60;
    return (offsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) + twoDigits(minutes / 60) + QLatin1Char(':')
        + twoDigits(minutes % 60);
}

void add(HttpHeaders& headers, const char* name, QByteArray value)
{
    headers.append({ QByteArray(name), std::move(value) });
}

QString preview(const QString& body)
{
    return body.left(100);
}

} // namespace

// Builds the headers afresh for each request, so a changed token, language or clock offset shows
// in the next one. Without a token there is no Authorization header; an empty language or device
// id is left out rather than sent as an empty value.
HttpHeaders ApiBaseService::createHeaders(const std::optional<QString>& authToken)
{
    HttpHeaders headers;
    add(headers, "Content-Type", "application/json");
    if (authToken)
        add(headers, "Authorization", "Bearer " + authToken->toUtf8());
    add(headers, "X-User-Timezone", TimezoneHelper::getCachedOrFallbackTimezone().toUtf8());
    // Read once, so that the three offset headers agree even if the offset changes in between.
    const int offsetSeconds = Clock::instance().now().offsetFromUtc();
    add(headers, "X-Timezone-Offset", offsetAsDuration(offsetSeconds).toLatin1());
    // Signed whole minutes: 19800 gives 330 and -12600 gives -210.
    add(headers, "X-Timezone-Offset-Minutes", QByteArray::number(offsetSeconds / 60));
    add(headers, "X-Timezone-Offset-Formatted", offsetFormatted(offsetSeconds).toLatin1());
    const std::optional<QString>& language = LanguageStore::languageCode();
    if (language && !language->isEmpty())
        add(headers, "Accept-Language", language->toUtf8());
    if (deviceId && !deviceId->isEmpty())
        add(headers, "X-Device-ID", deviceId->toUtf8());
    // Refreshes the cached zone name for later requests; failures are logged by the helper.
    TimezoneHelper::getDeviceTimezone();
    return headers;
}

// Reports the state to analytics and, when offline, also tells the user, so a caller that gets
// false need not post a notice of its own. It runs for each request that goes through send.
QCoro::Task<bool> ApiBaseService::ensureConnectivity()
{
    if (!CheckConnectivity::isNetworkConnected()) {
        track("device_connectivity_failed",
            { { QStringLiteral("error_type"), QStringLiteral("no_internet_connection") },
                { QStringLiteral("user_shown_toast"), true } });
        AppNotices::instance().post(QStringLiteral("No Internet Connection"));
        co_return false;
    }
    track("device_connectivity_ok", { { QStringLiteral("network_available"), true } });
    co_return true;
}

QUrl ApiBaseService::buildUrl(const QString& endpoint)
{
    return apiUrl(endpoint);
}

// The parameters are taken by value because a coroutine keeps its own copies in its frame;
// references could dangle once it suspends. The response is returned without looking at its status
// code here, so callers must check that themselves.
QCoro::Task<HttpResponse> ApiBaseService::send(QByteArray method, QString endpoint, std::optional<QString> authToken,
    std::optional<QByteArray> body, std::optional<QueryParams> queryParams)
{
    const bool online = co_await ensureConnectivity();
    // afterFailedAttempt counts this exception type as a network error, which may be tried again.
    if (!online)
        throw SocketException(QStringLiteral("No internet connection"));
    QUrl url = buildUrl(endpoint);
    // An absent set of parameters leaves the URL exactly as buildUrl made it.
    if (queryParams)
        url = HttpClient::withQuery(url, *queryParams);
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = createHeaders(authToken);
    request.body = std::move(body);
    // The backend's own limits end a request that never answers; a minute bounds the wait here.
    request.timeoutMs = HttpClient::kDefaultTimeoutMs;
    // A refused token is refreshed once; the session is over when the refresh is refused.
    const HttpResponse response = co_await SessionRefresh::send(std::move(request));
    co_return response;
}

QCoro::Task<HttpResponse> ApiBaseService::makeGetRequest(
    QString endpoint, std::optional<QString> authToken, std::optional<QueryParams> queryParams)
{
    // Not a coroutine itself: it hands back the task of send, which already owns the moved
    // arguments when this function returns. The PUT, PATCH and DELETE methods work the same way.
    return send("GET", std::move(endpoint), std::move(authToken), std::nullopt, std::move(queryParams));
}

// Unlike its siblings this is a coroutine, since it needs the finished response for its log lines.
// The log gets a redacted copy of the body, while the request is encoded from the original.
QCoro::Task<HttpResponse> ApiBaseService::makePostRequest(
    QString endpoint, std::optional<QString> authToken, std::optional<Json> body)
{
    qDebug().noquote() << "[ApiBaseService] POST URL: " + LogRedaction::path(buildUrl(endpoint).toString());
    qDebug().noquote() << "[ApiBaseService] POST body: "
            + (body ? WireJson::dump(LogRedaction::redact(*body)) : QStringLiteral("null"));
    qDebug().noquote() << "[ApiBaseService] POST has token: " + QString::fromLatin1(authToken ? "true" : "false");
    std::optional<QByteArray> encoded;
    // An absent body stays absent in the request; only the log line writes it as null. A Json null
    // that is passed in would be sent as the text null.
    if (body)
        encoded = WireJson::dumpUtf8(*body);
    const QByteArray method("POST");
    const std::optional<QueryParams> noQuery;
    const HttpResponse response = co_await send(method, endpoint, authToken, encoded, noQuery);
    qDebug().noquote() << QStringLiteral("[ApiBaseService] POST status: %1").arg(response.statusCode);
    qDebug().noquote() << "[ApiBaseService] POST response: " + LogRedaction::body(response.bodyText());
    co_return response;
}

QCoro::Task<HttpResponse> ApiBaseService::makePutRequest(QString endpoint, std::optional<QString> authToken, Json body)
{
    return send("PUT", std::move(endpoint), std::move(authToken), WireJson::dumpUtf8(body), std::nullopt);
}

QCoro::Task<HttpResponse> ApiBaseService::makePatchRequest(
    QString endpoint, std::optional<QString> authToken, Json body)
{
    return send("PATCH", std::move(endpoint), std::move(authToken), WireJson::dumpUtf8(body), std::nullopt);
}

QCoro::Task<HttpResponse> ApiBaseService::makeDeleteRequest(
    QString endpoint, std::optional<QString> authToken, Json body)
{
    return send("DELETE", std::move(endpoint), std::move(authToken), WireJson::dumpUtf8(body), std::nullopt);
}

// Called after a failure, it either returns the milliseconds to wait before the next attempt or
// raises the error again, so returning at all means "try once more". The caller does the waiting
// and counts the attempts. delayMs is both input and output: starting at 1000, successive calls
// return 1000, 2000 and 3000. The error must hold an exception, as rethrowing a null pointer is
// undefined.
qint64 ApiBaseService::afterFailedAttempt(const std::exception_ptr& error, int attempt, qint64& delayMs)
{
    const QString type = exceptionTypeName(error);
    const QString message = exceptionText(error);
    track("api_error_occurred",
        { { QStringLiteral("error_type"), type }, { QStringLiteral("error_message"), message },
            { QStringLiteral("attempt_number"), attempt }, { QStringLiteral("max_retries"), kMaxRetries },
            { QStringLiteral("is_final_attempt"), attempt > kMaxRetries } });
    // Comes before the sorting by type, so the last attempt raises even an error that could
    // otherwise be tried again.
    if (attempt >= kMaxAttempts) {
        track("api_retry_exhausted",
            { { QStringLiteral("error_type"), type }, { QStringLiteral("error_message"), message },
                { QStringLiteral("total_attempts"), attempt }, { QStringLiteral("max_retries"), kMaxRetries },
                { QStringLiteral("total_retry_time"), attempt * delayMs } });
        std::rethrow_exception(error);
    }

    // Starts from "do not retry", so an exception type with no handler of its own below is raised
    // at once, with the category unknown.
    bool retryable = false;
    QString category = QStringLiteral("unknown");
    try {
        // Rethrowing is the way to sort an exception_ptr by type; the handlers below end this
        // throw.
        std::rethrow_exception(error);
    } catch (const SocketException&) {
        retryable = true;
        category = QStringLiteral("network_error");
    } catch (const HttpException& e) {
        static const QRegularExpression statusCode(QStringLiteral("(\\d{3})"));
        // The status is read from the message text: the first three digits in a row decide. A
        // message with 503 is tried again, one with 404 is not, and one without such digits gives
        // an empty code and is not either. The status must therefore come before any other number
        // of that length.
        const QString code = statusCode.match(e.message()).captured(1);
        retryable = code == QLatin1String("500") || code == QLatin1String("502") || code == QLatin1String("503")
            || code == QLatin1String("504");
        category = QStringLiteral("http_exception");
    } catch (...) {
    }

    if (!retryable) {
        track("api_error_not_retryable",
            { { QStringLiteral("error_type"), type }, { QStringLiteral("error_category"), category },
                { QStringLiteral("error_message"), message }, { QStringLiteral("attempt_number"), attempt } });
        // Raised outside the try block above, whose catch-all would otherwise swallow it.
        std::rethrow_exception(error);
    }
    track("api_retry_attempt",
        { { QStringLiteral("error_type"), type }, { QStringLiteral("error_category"), category },
            { QStringLiteral("error_message"), message }, { QStringLiteral("attempt_number"), attempt },
            { QStringLiteral("max_retries"), kMaxRetries }, { QStringLiteral("delay_milliseconds"), delayMs } });
    // The caller gets the delay as it was before the increase, the same value the event above
    // reports.
    const qint64 waitMs = delayMs;
    delayMs += 1000;
    return waitMs;
}

// Returns a JSON object or raises JsonFormatError, so callers can look up keys without first
// testing the kind of value.
Json ApiBaseService::parseJsonResponse(const QString& body)
{
    // Captures body by reference, which holds because the lambda is used only within this call.
    const auto trackFailure = [&body](const QString& type, const QString& message) {
        track("api_response_parse_failed",
            { { QStringLiteral("error_type"), type }, { QStringLiteral("error_message"), message },
                { QStringLiteral("response_length"), body.size() },
                { QStringLiteral("response_preview"), preview(body) } });
    };
    const QString trimmed = body.trimmed();
    // No JSON text can begin with this character, so an HTML page is caught before the parser and
    // gets a message that says what arrived.
    if (trimmed.startsWith(QLatin1Char('<'))) {
        track("api_response_parse_failed_html",
            { { QStringLiteral("response_preview"), preview(body) }, { QStringLiteral("response_length"), body.size() },
                { QStringLiteral("error_type"), QStringLiteral("html_instead_of_json") } });
        // Built before it is thrown so that the event and the exception carry the same message.
        const JsonFormatError error(QStringLiteral(
            "Server returned HTML instead of JSON. This usually indicates a server error or wrong endpoint."));
        trackFailure(QStringLiteral("JsonFormatError"), error.message());
        throw error;
    }
    // A body that is empty or only white space counts as an answer without data and yields an
    // empty object, not an error.
    if (trimmed.isEmpty()) {
        track("api_response_empty_response",
            { { QStringLiteral("response_length"), body.size() },
                { QStringLiteral("error_type"), QStringLiteral("empty_response") } });
        return Json::object();
    }
    track("api_response_parsed", { { QStringLiteral("response_length"), body.size() } });
    Json decoded;
    try {
        decoded = WireJson::parse(body);
    } catch (const JsonFormatError& e) {
        trackFailure(QStringLiteral("JsonFormatError"), e.message());
        throw;
    }
    // Valid JSON of another kind, such as the array [1,2], is refused too; the message names the
    // kind that was found.
    if (!decoded.is_object()) {
        const QString castError = QStringLiteral("a JSON %1 is not a JSON object").arg(WireJson::kindName(decoded));
        trackFailure(QStringLiteral("TypeError"), castError);
        throw JsonFormatError(QStringLiteral("Failed to parse JSON response: ") + castError);
    }
    return decoded;
}

// Rethrows the error to choose a text by its type, with the catch-all last for types not named.
// Each call also sends an app_error_shown event, so call it once for each message shown. The error
// must hold an exception.
QString ApiBaseService::getErrorMessage(const std::exception_ptr& error)
{
    QString text;
    QString category;
    try {
        std::rethrow_exception(error);
    } catch (const SocketException&) {
        text = QStringLiteral("Network connection issue. Please check your internet.");
        category = QStringLiteral("socket_exception");
    } catch (const HttpException& e) {
        text = QStringLiteral("HTTP error: ") + e.message();
        category = QStringLiteral("http_exception");
    } catch (const JsonFormatError& e) {
        text = QStringLiteral("Response format error: ") + e.message();
        category = QStringLiteral("format_exception");
    } catch (const TimeoutException&) {
        text = QStringLiteral("Request timed out. Please try again.");
        category = QStringLiteral("timeout_exception");
    } catch (...) {
        text = QStringLiteral("An unexpected error occurred: ") + exceptionText(error);
        category = QStringLiteral("unknown_exception");
    }
    track("app_error_shown",
        { { QStringLiteral("error_type"), exceptionTypeName(error) }, { QStringLiteral("error_category"), category },
            { QStringLiteral("user_friendly_message"), text },
            { QStringLiteral("original_error"), exceptionText(error) } });
    return text;
}

void ApiBaseService::logRequest(const QString& method, const QString& endpoint, const std::optional<Json>& body)
{
    QString line = "🌐 [API] " + method + ' ' + LogRedaction::path(endpoint);
    if (body)
        line += " body: " + WireJson::dump(LogRedaction::redact(*body));
    qDebug().noquote() << line;
}

void ApiBaseService::logResponse(const QString& endpoint, const HttpResponse& response)
{
    // Redacted first and cut to 500 characters afterwards, so the redaction sees the whole body
    // and not a fragment.
    qDebug().noquote() << QStringLiteral("📥 [API] %1 → %2: ").arg(LogRedaction::path(endpoint)).arg(response.statusCode)
            + LogRedaction::body(response.bodyText()).left(500);
}

// With no mock token configured nothing matches, not even an empty token. An absent token does not
// match either.
bool ApiBaseService::isDevelopmentMockToken(const std::optional<QString>& token)
{
    const QString mock = EnvConfig::developmentMockToken();
    return !mock.isEmpty() && token == mock;
}

// Starts the move to the sign-in screen after a refused request, unless one is under way or the
// development mock token is in use. Failures are logged and not raised, so a caller needs no
// handler of its own.
QCoro::Task<> ApiBaseService::handleAuthError()
{
    try {
        AppNotices& notices = AppNotices::instance();
        // Saves reading the token when a redirect is already running; beginSignInRedirect repeats
        // the test because reading the token can suspend.
        if (notices.isAuthRedirectInProgress())
            co_return;
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (isDevelopmentMockToken(token))
            co_return;
        // Another failure may have started the redirect while the token was read.
        beginSignInRedirect();
    } catch (...) {
        qDebug().noquote() << "[ApiBaseService] Auth redirect failed: " + exceptionText(std::current_exception());
    }
}

// Returns false when a redirect is already under way. Nothing suspends between that test and
// beginAuthRedirect, so several requests that fail together on one thread lead to one event and
// one redirect.
bool ApiBaseService::beginSignInRedirect()
{
    AppNotices& notices = AppNotices::instance();
    if (notices.isAuthRedirectInProgress())
        return false;
    track("authentication_error_handled",
        { { QStringLiteral("error_type"), QStringLiteral("authentication_failed") },
            { QStringLiteral("recovery_action"), QStringLiteral("redirect_to_login") },
            { QStringLiteral("screen_navigated_to"), QStringLiteral("UnifiedAuthScreen") } });
    return notices.beginAuthRedirect();
}

QCoro::Task<> ApiBaseService::initDeviceFingerprint()
{
    // createHeaders does not wait for this: requests built before it finishes carry the earlier
    // value of deviceId, or no X-Device-ID header if there is none.
    deviceId = co_await DeviceFingerprintService::instance().getDeviceId();
}
