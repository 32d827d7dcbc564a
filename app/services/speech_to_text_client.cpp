#include "app/services/speech_to_text_client.h"

#include "app/api/network_request.h"
#include "app/config/speech_to_text_config.h"
#include "packages/core/clock/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUuid>

#include <QCoro/QCoroNetworkReply>

namespace {

QByteArray partHead(const QByteArray& boundary, const QString& name)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"";
}

} // namespace

SpeechToTextClient::SpeechToTextClient()
    : m_network(std::make_unique<QNetworkAccessManager>())
{
}

SpeechToTextClient::~SpeechToTextClient() = default;

QByteArray SpeechToTextClient::multipartBody(
    const QByteArray& boundary, const QList<FormField>& fields, const FilePart& file)
{
    QByteArray body;
    for (const FormField& field : fields)
        body += partHead(boundary, field.name) + "\r\n\r\n" + field.value.toUtf8() + "\r\n";
    body += partHead(boundary, QStringLiteral("file")) + "; filename=\"" + file.fileName.toUtf8() + "\"\r\n";
    body += "Content-Type: " + file.contentType + "\r\n\r\n";
    body += file.bytes;
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

QCoro::Task<SpeechToTextClient::Response> SpeechToTextClient::postForm(QString apiKey,
    QList<QPair<QByteArray, QByteArray>> headers, QList<FormField> fields, FilePart file, qint64 timeoutMs,
    QString timeoutMessage)
{
    const QUrl url = SpeechToTextConfig::transcriptionsUrl();
    if (url.isEmpty())
        throw std::runtime_error("The speech-to-text address is not an HTTPS address");

    const QByteArray boundary = "talvio-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setTransferTimeout(int(timeoutMs));
    keepCredentialsInOrigin(request);

    QNetworkReply* reply = m_network->post(request, multipartBody(boundary, fields, file));
    auto timedOut = std::make_shared<bool>(false);
    QPointer<QNetworkReply> guard = reply;
    const Clock::TimerId timer = Clock::instance().schedule(timeoutMs, reply, [guard, timedOut] {
        *timedOut = true;
        if (guard)
            guard->abort();
    });
    co_await reply;
    Clock::instance().cancel(timer);
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut || reply->error() == QNetworkReply::OperationCanceledError
        || reply->error() == QNetworkReply::TimeoutError)
        throw SpeechToTextTimeout(timeoutMessage.toStdString());
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    Response response;
    response.status = status.toInt();
    response.body = reply->readAll();
    co_return response;
}
