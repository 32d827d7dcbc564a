#include "app/api/http_client.h"

#include "app/api/http_errors.h"
#include "app/api/network_request.h"
#include "packages/core/clock/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

// Error codes Qt sets for a response that arrived with an error status: the response stands.
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError;
}

bool isProtocolError(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure
        || error == QNetworkReply::TooManyRedirectsError;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

QNetworkAccessManager& HttpClient::networkAccessManager()
{
    // Never freed: requests may still be running while the process exits.
    static auto* manager = new QNetworkAccessManager;
    return *manager;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    if (request.timeoutMs <= 0)
        request.timeoutMs = kDefaultTimeoutMs;
    if (request.maxBodyBytes <= 0)
        request.maxBodyBytes = kDefaultMaxBodyBytes;
    QNetworkRequest networkRequest = networkRequestFor(request);
    networkRequest.setTransferTimeout(static_cast<int>(request.timeoutMs));

    QNetworkAccessManager& manager = networkAccessManager();
    QNetworkReply* reply = request.body ? manager.sendCustomRequest(networkRequest, request.method, *request.body)
                                        : manager.sendCustomRequest(networkRequest, request.method);
    const std::unique_ptr<QNetworkReply, DeleteLater> owned(reply);

    // Checked on every arrival, against the announced length as well as what came.
    auto tooLarge = std::make_shared<bool>(false);
    const auto checkSize = [reply, tooLarge, limit = request.maxBodyBytes] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!*tooLarge && (announced > limit || reply->bytesAvailable() > limit)) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, checkSize);

    // The time-out runs on the app's clock, so tests can pass it without waiting.
    auto timedOut = std::make_shared<bool>(false);
    const Clock::TimerId deadline = Clock::instance().schedule(request.timeoutMs, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    co_await reply;
    Clock::instance().cancel(deadline);

    const QNetworkReply::NetworkError error = reply->error();
    if (*tooLarge)
        throw HttpException(QStringLiteral("Response body larger than %1 bytes").arg(request.maxBodyBytes));
    // Qt's own transfer time-out also ends in a cancellation; nothing else cancels these replies.
    if (*timedOut || error == QNetworkReply::OperationCanceledError)
        throw TimeoutException(QStringLiteral("No response within %1 ms").arg(request.timeoutMs));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A success status that comes with an error is a transfer that broke after the headers: an
    // HTTP/2 stream reset reads as 200 with InternalServerError or ProtocolFailure, a body that
    // cannot be inflated as 200 with UnknownContentError. What came is no response.
    if (error != QNetworkReply::NoError && status.toInt() / 100 == 2)
        throw SocketException(reply->errorString());
    if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error))) {
        HttpResponse response;
        response.statusCode = status.toInt();
        response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        response.headers = reply->rawHeaderPairs();
        response.body = reply->readAll();
        co_return response;
    }
    // Credentials never follow a redirect to another origin: the peer broke what this request
    // allows, and asking again would only be refused again.
    if (error == QNetworkReply::InsecureRedirectError)
        throw HttpException(QStringLiteral("Redirect to another origin refused"), true);
    if (isProtocolError(error))
        throw HttpException(reply->errorString());
    throw SocketException(reply->errorString());
}

bool HttpClient::isIdempotent(const QByteArray& method)
{
    const QByteArray upper = method.toUpper();
    return upper == "GET" || upper == "HEAD" || upper == "OPTIONS" || upper == "PUT" || upper == "DELETE";
}

QUrl HttpClient::withQuery(QUrl url, const QueryParams& params)
{
    QByteArray query;
    for (const auto& [name, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(params.isEmpty() ? QString() : QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}
