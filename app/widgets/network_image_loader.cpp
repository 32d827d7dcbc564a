#include "app/widgets/network_image_loader.h"

#include "app/platform/image_cache_database.h"
#include "app/platform/plugin_registry.h"
#include "app/services/database_network_cache.h"
#include "app/utils/media_url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

constexpr int kNetworkImageTimeoutMs = 20000;

} // namespace

NetworkImageLoader& NetworkImageLoader::instance()
{
    static NetworkImageLoader* loader = new NetworkImageLoader;
    return *loader;
}

NetworkImageLoader::NetworkImageLoader()
    : m_network(new QNetworkAccessManager(this))
{
    // Pictures are kept in the image cache's database where the platform has one.
    if (auto* database = PluginRegistry::instance().find<ImageCacheDatabase>())
        m_network->setCache(new DatabaseNetworkCache(database, m_network));
}

void NetworkImageLoader::load(const QString& address, QObject* context, std::function<void(const QImage&)> done)
{
    const std::optional<QUrl> url = MediaUrl::usable(address);
    if (!url) {
        // Reported after the caller has finished building, as a failed download would be.
        QTimer::singleShot(0, context, [done] { done({}); });
        return;
    }
    QNetworkRequest request(*url);
    request.setTransferTimeout(kNetworkImageTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply* reply = m_network->get(request);
    const QMetaObject::Connection finished = connect(reply, &QNetworkReply::finished, context, [reply, done] {
        reply->deleteLater();
        QImage image;
        if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
        done(image);
    });
    // A reply whose caller is gone is dropped without a word: its context is still being torn
    // down when this runs, and the abort would otherwise report to it.
    connect(context, &QObject::destroyed, reply, [reply, finished] {
        QObject::disconnect(finished);
        reply->abort();
        reply->deleteLater();
    });
}
