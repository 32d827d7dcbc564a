/*
 * Handles the storage step of sending media: one function turns the server's answer into a pair of
 * addresses, the other sends bytes to an upload address. They do not call each other, so the
 * caller joins them and judges the returned status.
 */
#include "app/features/social/media/dm_media_upload.h"

#include "app/api/http_client.h"
#include "app/utils/media_url.h"

namespace DmMediaUpload {

std::optional<Target> target(const ApiResponse<Json>& answer)
{
    if (!answer.success() || !answer.data() || !answer.data()->is_object())
        return std::nullopt;
    const Json& data = *answer.data();
    const QString uploadUrl = QString::fromStdString(data.value("upload_url", std::string()));
    const QString publicUrl = QString::fromStdString(data.value("public_url", std::string()));
    const std::optional<QUrl> upload = MediaUrl::usable(uploadUrl);
    // Both addresses must pass before anything is uploaded. The public one is only checked here
    // and goes on as the text received.
    if (!upload || !MediaUrl::usable(publicUrl))
        return std::nullopt;
    return Target { *upload, publicUrl };
}

// The arguments are taken by value because the coroutine can outlive the call that started it.
QCoro::Task<int> put(QUrl uploadUrl, QString contentType, QByteArray bytes)
{
    HttpRequest request;
    request.method = QByteArrayLiteral("PUT");
    request.url = std::move(uploadUrl);
    request.headers.append({ QByteArrayLiteral("Content-Type"), contentType.toUtf8() });
    request.body = std::move(bytes);
    request.timeoutMs = kTimeoutMs;
    // The pre-signed address carries its signature in the query: it is never logged.
    const HttpResponse response = co_await HttpClient::send(std::move(request));
    co_return response.statusCode;
}

} // namespace DmMediaUpload
