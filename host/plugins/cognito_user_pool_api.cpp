#include "host/plugins/cognito_user_pool_api.h"

#include "app/platform/auth_exception.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

#include <QCoro/QCoroNetworkReply>

namespace {

QString jsonText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// "com.amazonaws.cognito#NotAuthorizedException" or "NotAuthorizedException:http://..." name
// NotAuthorizedException.
QString exceptionName(QString type)
{
    if (const qsizetype hash = type.lastIndexOf(QLatin1Char('#')); hash >= 0)
        type = type.mid(hash + 1);
    if (const qsizetype colon = type.indexOf(QLatin1Char(':')); colon >= 0)
        type = type.left(colon);
    return type;
}

// status: that of the answer, 0 when none came.
AuthException networkError(const QString& message, int status = 0)
{
    return AuthException(QString::fromLatin1(AuthException::kNetwork), message, status);
}

AuthException userPoolError(const Json& body, const QByteArray& typeHeader, int status)
{
    QString type = jsonText(body, "__type");
    if (type.isEmpty())
        type = QString::fromLatin1(typeHeader);
    QString message = jsonText(body, "message");
    if (message.isEmpty())
        message = jsonText(body, "Message");
    if (type.isEmpty())
        return networkError(QStringLiteral("The user pool answered with status %1.").arg(status), status);
    return AuthException(exceptionName(type), message, status);
}

// The connection failed before the answer was whole: refused, closed by the other side, cut,
// cancelled or out of time, a temporary network failure, a proxy's or an unknown network error.
// Whatever status line came first, no answer came.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError)
        || (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError);
}

// Error codes Qt sets for a whole answer with an error status: the answer stands.
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError;
}

AuthException hostedUiError(const Json& body, int status)
{
    const QString error = jsonText(body, "error");
    const QString description = jsonText(body, "error_description");
    if (error.isEmpty())
        return networkError(QStringLiteral("The sign-in pages answered with status %1.").arg(status), status);
    return AuthException(QString::fromLatin1(AuthException::kHostedUi),
        description.isEmpty() ? error : error + QStringLiteral(": ") + description, status);
}

} // namespace

CognitoUserPoolApi::CognitoUserPoolApi(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

QCoro::Task<Json> CognitoUserPoolApi::call(QUrl endpoint, QString operation, Json body)
{
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-amz-json-1.1"));
    request.setRawHeader(QByteArrayLiteral("X-Amz-Target"),
        QByteArrayLiteral("AWSCognitoIdentityProviderService.") + operation.toLatin1());
    QByteArray payload = QByteArray::fromStdString(body.dump());
    co_return co_await send(std::move(request), std::move(payload), false);
}

QCoro::Task<Json> CognitoUserPoolApi::requestTokens(QUrl tokenEndpoint, QByteArray form)
{
    QNetworkRequest request(tokenEndpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    co_return co_await send(std::move(request), std::move(form), true);
}

QCoro::Task<Json> CognitoUserPoolApi::send(QNetworkRequest request, QByteArray body, bool hostedUi)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Uncompressed: Qt inflates a compressed answer without checking its length, so one cut on its
    // way would end without an error, as half an answer.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    QNetworkReply* sent = m_network->post(request, body);
    const QPointer<QNetworkReply> reply(sent);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // The time-out runs on the app's clock, so tests can pass it without waiting; it ends the
    // reply as cancelled.
    const Clock::TimerId deadline = Clock::instance().schedule(kTimeoutMs, sent, [sent] { sent->abort(); });
    co_await qCoro(sent).waitForFinished();
    Clock::instance().cancel(deadline);
    if (!reply)
        throw networkError(QStringLiteral("The request to the user pool was dropped."));

    // A reply spoiled on its way is no answer, whatever status line came before it broke off: its
    // body is never read, and nothing is concluded from it (a renewal keeps its session).
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw networkError(QStringLiteral("The user pool did not answer in time."));
    if (isTransportError(error))
        throw networkError(reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw networkError(reply->errorString());
    // A success status with an error: the transfer broke after the headers (an HTTP/2 stream reset
    // reads as 200 with InternalServerError or ProtocolFailure). No answer came.
    if (error != QNetworkReply::NoError && status >= 200 && status < 300)
        throw networkError(reply->errorString());
    // Any other failure (a broken protocol) came with an answer that cannot be read.
    if (error != QNetworkReply::NoError && !isStatusError(error))
        throw networkError(
            QStringLiteral("The user pool's answer could not be read: %1").arg(reply->errorString()), status);

    const QByteArray data = reply->readAll();
    const Json json = data.trimmed().isEmpty() ? Json::object() : WireJson::tryParse(data).value_or(Json());
    if (status >= 200 && status < 300) {
        if (!json.is_object())
            throw networkError(QStringLiteral("The user pool answered with a body that is not JSON."), status);
        co_return json;
    }
    const Json errorBody = json.is_object() ? json : Json::object();
    if (hostedUi)
        throw hostedUiError(errorBody, status);
    throw userPoolError(errorBody, reply->rawHeader("x-amzn-ErrorType"), status);
}
