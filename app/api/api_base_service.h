#pragma once

#include "app/api/http_client.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <exception>
#include <functional>
#include <optional>

// The common base of most API services: the request headers (time zone, language, install id),
// the connectivity check, GET/POST/PUT/PATCH/DELETE on the backend's base address, retries of
// network failures and server errors, JSON decoding, user texts for errors and the redirect to
// sign-in when the session is lost. It shows nothing itself: what the user must see goes out
// through the app's notices. It has no state of its own: every member is static, so a
// service can be dropped while its request runs.
class ApiBaseService {
public:
    // The install id sent as "X-Device-ID"; set once at start-up by initDeviceFingerprint.
    static inline std::optional<QString> deviceId;

    static constexpr int kMaxAttempts = 4;

    // Content-Type, Authorization (when a token is given), the time-zone headers, Accept-Language
    // and X-Device-ID (each when known and not empty), in this order.
    static HttpHeaders createHeaders(const std::optional<QString>& authToken = std::nullopt);
    // False, after a "No Internet Connection" toast, when the machine has no network.
    static QCoro::Task<bool> ensureConnectivity();

    // Each checks connectivity first (offline: SocketException "No internet connection") and
    // returns the response whatever its status. endpoint is joined to the base address with one
    // "/"; queryParams replace the endpoint's query.
    static QCoro::Task<HttpResponse> makeGetRequest(QString endpoint, std::optional<QString> authToken = std::nullopt,
        std::optional<QueryParams> queryParams = std::nullopt);
    static QCoro::Task<HttpResponse> makePostRequest(
        QString endpoint, std::optional<QString> authToken = std::nullopt, std::optional<Json> body = std::nullopt);
    static QCoro::Task<HttpResponse> makePutRequest(QString endpoint, std::optional<QString> authToken, Json body);
    static QCoro::Task<HttpResponse> makePatchRequest(QString endpoint, std::optional<QString> authToken, Json body);
    static QCoro::Task<HttpResponse> makeDeleteRequest(QString endpoint, std::optional<QString> authToken, Json body);

    // Up to four attempts of request, 1 s, 2 s and 3 s apart, for network errors and HTTP errors
    // naming status 500, 502, 503 or 504; any other error, or the fourth, is raised unchanged.
    template <class T> static QCoro::Task<T> retryRequest(std::function<QCoro::Task<T>()> request);

    // The body's JSON object; an empty object for a blank body. Raises JsonFormatError for an
    // HTML page, text that is not JSON and JSON that is not an object.
    static Json parseJsonResponse(const QString& body);
    // The text to show the user for error.
    static QString getErrorMessage(const std::exception_ptr& error);

    static void logRequest(
        const QString& method, const QString& endpoint, const std::optional<Json>& body = std::nullopt);
    static void logResponse(const QString& endpoint, const HttpResponse& response);

    // Sends the user back to the sign-in screen through the app's notices (AppNotices), unless a
    // redirect is already on its way or the development session is in use. Never raises.
    static QCoro::Task<> handleAuthError();
    // The redirect itself, at once: false, and nothing done, while one is on its way.
    static bool beginSignInRedirect();
    static QCoro::Task<> initDeviceFingerprint();

protected:
    static bool isDevelopmentMockToken(const std::optional<QString>& token);

private:
    static QUrl buildUrl(const QString& endpoint);
    static QCoro::Task<HttpResponse> send(QByteArray method, QString endpoint, std::optional<QString> authToken,
        std::optional<QByteArray> body, std::optional<QueryParams> queryParams);
    // Tracks a failed attempt; raises error when it is not retried, else returns the wait before
    // the next attempt and lengthens delayMs.
    static qint64 afterFailedAttempt(const std::exception_ptr& error, int attempt, qint64& delayMs);
};

template <class T> QCoro::Task<T> ApiBaseService::retryRequest(std::function<QCoro::Task<T>()> request)
{
    qint64 delayMs = 1000;
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await request();
                co_return;
            } else {
                T result = co_await request();
                co_return result;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const qint64 waitMs = afterFailedAttempt(failure, attempt, delayMs);
        co_await Clock::delay(waitMs);
    }
}
