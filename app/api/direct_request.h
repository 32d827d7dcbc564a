#pragma once

#include "app/api/http_client.h"
#include "app/utils/wire_json.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The toasts of a call that tells the user when it fails; a text left empty shows nothing.
struct FailureToasts {
    // An answer with a status the call does not take.
    QString status;
    // Show the answer's "error" text in place of status when it has one.
    bool statusFromError = false;
    // A request that failed or an answer that could not be read.
    QString exception;
};

// Requests of the services that reach the backend directly rather than through ApiBaseService
// (video chat, matching, parties, calls, safety): only the headers they name, one attempt, and a
// debug line with the method, the path and the status. Headers and bodies are never logged: they
// carry session tokens and meeting credentials.
class DirectRequest {
public:
    // These services set no limit of their own; a request that never answers ends here.
    static constexpr qint64 kTimeoutMs = 30'000;

    // An id or code made fit for one path segment: percent-encoded, so "/", "?" or "#" in it
    // cannot change the path.
    static QString segment(const QString& id);
    // base followed by path, whose ids went through segment(); query, when given, replaces the
    // path's own with each name and value percent-encoded.
    static QUrl url(const QString& base, const QString& path, const QueryParams& query = {});

    // "Content-Type: application/json", then "Authorization: Bearer <token>".
    static HttpHeaders jsonHeaders(const QString& token);
    // "Authorization: Bearer <token>" alone.
    static HttpHeaders authorizationHeader(const QString& token);
    // A request with a JSON body when one is given.
    static HttpRequest request(QByteArray method, QUrl url, HttpHeaders headers,
        const std::optional<Json>& body = std::nullopt, qint64 timeoutMs = kTimeoutMs);
    // The same with jsonHeaders(token).
    static HttpRequest jsonRequest(
        QByteArray method, QUrl url, const QString& token, const std::optional<Json>& body = std::nullopt);

    // Sends request and logs "[tag] METHOD path → status". Raises as HttpClient::send does.
    static QCoro::Task<HttpResponse> send(QString tag, HttpRequest request);
    // Sends request when the machine is online and gives the answer's object on 200 (and 201 when
    // createdToo). None when offline, on any other status, for a body that is not a JSON object
    // and when the request fails; failures are logged.
    static QCoro::Task<std::optional<Json>> objectOnSuccess(QString tag, HttpRequest request, bool createdToo = false);

    // As objectOnSuccess, then the answer's object read by read; none when reading fails (logged).
    template <class T>
    static QCoro::Task<std::optional<T>> readOnSuccess(
        QString tag, HttpRequest request, std::function<T(const Json&)> read);
    // Sends request when the machine is online: true for a 200 answer, whatever its body; false
    // offline, for any other status and when the request fails (logged).
    static QCoro::Task<bool> succeedsOnline(QString tag, HttpRequest request);
    // Offline: the toast "No Internet Connection" and none. Otherwise sends request and hands an
    // answer of status 200 (or 201 when createdToo) to read, whose value it returns; another
    // status shows toasts.status, a failed request or read toasts.exception (and is logged).
    template <class T>
    static QCoro::Task<std::optional<T>> sendTellingUser(QString tag, HttpRequest request, FailureToasts toasts,
        std::function<T(const HttpResponse&)> read, bool createdToo = false);

    // The body's JSON object; raises JsonFormatError when the body is not JSON or not an object.
    static Json object(const HttpResponse& response);
    // The body's "error" when the body is a JSON object and "error" is text; fallback otherwise.
    static QString errorText(const HttpResponse& response, const QString& fallback);
    // The value under key as text: text as it is, any other value in its JSON form; none when
    // the key is absent or null.
    static std::optional<QString> textOf(const Json& object, const char* key);

    // "[tag] what failed: <the exception's text>", from inside a catch block.
    static void logFailure(const QString& tag, const QString& what);
    // "POST /party/p-1/join", for log lines; production builds hash its ids.
    static QString describe(const HttpRequest& request);

private:
    // False, after the toast "No Internet Connection", when the machine has no network.
    static bool onlineOrToast();
    static void toast(const QString& text);
};

template <class T>
QCoro::Task<std::optional<T>> DirectRequest::readOnSuccess(
    QString tag, HttpRequest request, std::function<T(const Json&)> read)
{
    const QString what = describe(request);
    const std::optional<Json> answer = co_await objectOnSuccess(tag, std::move(request));
    try {
        if (answer)
            co_return read(*answer);
    } catch (...) {
        logFailure(tag, what);
    }
    co_return std::nullopt;
}

template <class T>
QCoro::Task<std::optional<T>> DirectRequest::sendTellingUser(
    QString tag, HttpRequest request, FailureToasts toasts, std::function<T(const HttpResponse&)> read, bool createdToo)
{
    const QString what = describe(request);
    try {
        if (!onlineOrToast())
            co_return std::nullopt;
        const HttpResponse response = co_await send(tag, std::move(request));
        if (response.statusCode == 200 || (createdToo && response.statusCode == 201))
            co_return read(response);
        toast(toasts.statusFromError ? errorText(response, toasts.status) : toasts.status);
        co_return std::nullopt;
    } catch (...) {
        logFailure(tag, what);
    }
    toast(toasts.exception);
    co_return std::nullopt;
}
