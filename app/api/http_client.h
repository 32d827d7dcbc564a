#pragma once

#include "app/api/http_response.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

// Header names and values in the order they go out.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
// Query parameters in their order; names and values are percent-encoded when placed in a URL.
using QueryParams = QList<QPair<QString, QString>>;

struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    // No body at all when absent; a JSON body's content type gains "charset=utf-8".
    std::optional<QByteArray> body;
    // Time from sending to the end of the response, on the app's clock; none set gives
    // HttpClient::kDefaultTimeoutMs.
    qint64 timeoutMs = 0;
    // The largest response body taken; none set gives HttpClient::kDefaultMaxBodyBytes.
    qint64 maxBodyBytes = 0;
};

// Sends requests through the process's one network access manager, so connections are reused.
// Every request has a time-out: past it the request is cancelled and fails with TimeoutException.
// Every response body has a limit: a larger one is cut off and fails with HttpException. A request
// with credentials follows redirects only within its origin; one elsewhere fails as a protocol
// error (HttpException, isRefusedRedirect()) and the credentials never leave. A request that names no
// Accept-Language sends "*" (no preference) rather than the system locale that Qt would add.
class HttpClient {
public:
    // The limit of a request for which the caller sets none.
    static constexpr qint64 kDefaultTimeoutMs = 60'000;
    // The body limit of a request for which the caller sets none: far above any JSON reply.
    static constexpr qint64 kDefaultMaxBodyBytes = 16LL * 1024 * 1024;

    static QNetworkAccessManager& networkAccessManager();

    // The response whatever its status. Raises SocketException when the network fails (also when
    // the transfer breaks after a success status), HttpException when the peer breaks the protocol
    // (a redirect that would take credentials to another origin included) or the body passes its
    // limit, TimeoutException past the time-out.
    static QCoro::Task<HttpResponse> send(HttpRequest request);

    // Whether a request of method may be sent again after it got no answer in time: the first
    // may have been carried out, and only GET, HEAD, OPTIONS, PUT and DELETE do the same twice.
    static bool isIdempotent(const QByteArray& method);

    // url with its query replaced by params, each name and value percent-encoded (letters, digits
    // and "-._~" stay as they are).
    static QUrl withQuery(QUrl url, const QueryParams& params);
};
