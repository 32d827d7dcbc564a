/*
 * Fetches map tiles over HTTP and keeps the decoded pictures in memory. A view passes its wish
 * list to want(), which queues what is neither held, loading nor recently failed; startNext()
 * fills the free download slots, and finished() stores the result and starts the next. tileLoaded
 * tells the view that tile() now has the picture. A tile id moves from the queue to the running
 * map, then to the memory cache or the failure list.
 */
#include "app/features/connect/map/map_tile_loader.h"

#include "app/features/connect/map/map_tiles_config.h"
#include "app/platform/path_provider.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/picture_format.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

MapTileLoader::MapTileLoader(QString baseUrl, QString diskCacheDirectory, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_network(new QNetworkAccessManager(this))
    , m_tiles(kMemoryTiles)
{
    // tileUrl() adds its own slash, so trailing ones would double it.
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
    // With no directory there is no disk cache, and tiles are kept in memory alone.
    if (!diskCacheDirectory.isEmpty()) {
        auto* cache = new QNetworkDiskCache(m_network);
        cache->setCacheDirectory(diskCacheDirectory);
        cache->setMaximumCacheSize(kDiskCacheBytes);
        m_network->setCache(cache);
    }
}

MapTileLoader::~MapTileLoader()
{
    const QList<QNetworkReply*> running = m_running.values();
    // Cleared before the aborts, because abort() emits finished at once; that and the disconnect
    // keep finished() from running on a half-destroyed loader.
    m_running.clear();
    for (QNetworkReply* reply : running) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

MapTileLoader* MapTileLoader::createDefault(QObject* parent)
{
    QString directory;
    if (const PathProvider* paths = PluginRegistry::instance().find<PathProvider>()) {
        const QString cache = paths->applicationCacheDirectory();
        if (!cache.isEmpty())
            directory = QDir(cache).filePath(QStringLiteral("map-tiles"));
    }
    return new MapTileLoader(MapTilesConfig::baseUrl(), directory, parent);
}

bool MapTileLoader::needsAttribution() const
{
    return QUrl(m_baseUrl).host().endsWith(QLatin1String("openstreetmap.org"));
}

QString MapTileLoader::tileUrl(const MapTileId& id) const
{
    return QStringLiteral("%1/%2/%3/%4.png").arg(m_baseUrl).arg(id.z).arg(id.x).arg(id.y);
}

// Gives a null image for a tile not held. The returned QImage shares its pixels, so it stays valid
// if the cache later evicts the tile.
QImage MapTileLoader::tile(const MapTileId& id) const
{
    const QImage* image = m_tiles.object(id);
    return image ? *image : QImage();
}

void MapTileLoader::insert(const MapTileId& id, const QImage& image)
{
    // The cache owns the new image and deletes it on eviction. Each insert costs the default 1, so
    // the limit counts tiles, not bytes. Premultiplied ARGB is the format QPainter draws fast.
    m_tiles.insert(id, new QImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    emit tileLoaded(id);
}

void MapTileLoader::want(const QList<MapTileId>& ids)
{
    // The new list replaces tiles still waiting from the last one, while downloads already running
    // go on.
    m_queue.clear();
    const qint64 now = Clock::instance().monotonicMs();
    for (const MapTileId& id : ids) {
        const auto failed = m_failed.constFind(id);
        // A failed tile is skipped for kRetryMs. No timer brings it back; a later want() has to
        // ask again.
        const bool resting = failed != m_failed.cend() && now - *failed < kRetryMs;
        if (!m_tiles.contains(id) && !m_running.contains(id) && !resting && !m_queue.contains(id))
            m_queue.append(id);
    }
    startNext();
}

void MapTileLoader::startNext()
{
    while (m_running.size() < kMaxDownloads && !m_queue.isEmpty()) {
        // Tiles load in the order the caller listed them.
        const MapTileId id = m_queue.takeFirst();
        QNetworkRequest request { QUrl(tileUrl(id)) };
        request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
        request.setTransferTimeout(int(kTimeoutMs));
        // A copy in the disk cache is used even when stale, which saves a request.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        QNetworkReply* reply = m_network->get(request);
        m_running.insert(id, reply);
        connect(reply, &QNetworkReply::finished, this, [this, reply, id] { finished(reply, id); });
    }
}

void MapTileLoader::finished(QNetworkReply* reply, const MapTileId& id)
{
    reply->deleteLater();
    // Ignores a reply that is no longer the one registered for this tile.
    if (m_running.value(id) != reply)
        return;
    // The slot is freed before insert() emits tileLoaded, so a listener that calls want() right
    // away can use it.
    m_running.remove(id);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    // A tile is a picture like any other: of a format the app reads, within its pixel cap.
    if (reply->error() == QNetworkReply::NoError && status == 200)
        image = PictureFormat::decode(reply->readAll());
    // Network errors, other statuses and undecodable data all end here as a null image.
    if (image.isNull()) {
        qDebug().noquote() << QStringLiteral("[MapTileLoader] tile %1/%2/%3 failed: %4")
                                  .arg(id.z)
                                  .arg(id.x)
                                  .arg(id.y)
                                  .arg(reply->error() == QNetworkReply::NoError
                                          ? QStringLiteral("status %1").arg(status)
                                          : reply->errorString());
        m_failed.insert(id, Clock::instance().monotonicMs());
    } else {
        m_failed.remove(id);
        insert(id, image);
    }
    // Runs after failures too, or the queue would stall until the next want().
    startNext();
}
