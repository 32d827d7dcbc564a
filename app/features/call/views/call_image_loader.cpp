/*
 * Downloads an image and hands it to a callback as a QImage, using one network manager and one
 * disk cache for the whole process. An address that MediaUrl rejects, a failed download and bytes
 * that don't decode all end the same way, with a null image, so a caller has one failure case to
 * handle.
 */
#include "app/features/call/views/call_image_loader.h"

#include "app/utils/media_url.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Counts time without any bytes moving, so a slow download that keeps moving may take longer.
constexpr int kCallImageTimeoutMs = 20000;

} // namespace

CallImageLoader& CallImageLoader::instance()
{
    // Never deleted, so no static destructor runs for it at exit.
    static CallImageLoader* loader = new CallImageLoader;
    return *loader;
}

CallImageLoader::CallImageLoader()
    : m_network(new QNetworkAccessManager(this))
{
    auto* cache = new QNetworkDiskCache(m_network);
    cache->setCacheDirectory(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/call-images"));
    m_network->setCache(cache);
}

void CallImageLoader::load(const QString& address, QObject* context, std::function<void(const QImage&)> done)
{
    const std::optional<QUrl> url = MediaUrl::usable(address);
    if (!url) {
        // Reported after the caller has finished building, as a failed download would be.
        QTimer::singleShot(0, context, [done] { done({}); });
        return;
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(kCallImageTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, context, [reply, done] {
        reply->deleteLater();
        // Stays null on an error or a failed decode.
        QImage image;
        if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
        done(image);
    });
    // A reply whose caller is gone is dropped.
    connect(context, &QObject::destroyed, reply, [reply] { reply->abort(); });
}
