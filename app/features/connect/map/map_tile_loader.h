#pragma once

#include "app/features/connect/map/web_mercator.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads the map's raster tiles from one tile server and keeps them decoded in memory, so a
// drag repaints without decoding. At most two downloads run at once, as the public tile
// server's usage policy asks; the views' latest wish list goes first, tiles no longer wanted are
// not fetched. Answers are kept in a disk cache when one is given. A tile is decoded as every
// picture is (PictureFormat): an answer of another format, or over the pixel cap, fails. A tile
// that failed is asked for again when a view wants it once kRetryMs have passed, so the map mends
// after an outage without hammering a server that is down.
class MapTileLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxDownloads = 2;
    static constexpr int kMemoryTiles = 384;
    static constexpr qint64 kTimeoutMs = 15'000;
    static constexpr qint64 kDiskCacheBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kRetryMs = 5'000;
    static constexpr auto kUserAgent = "com.talvio_ai_mobile";

    // baseUrl without a trailing slash; an empty diskCacheDirectory keeps tiles in memory only.
    explicit MapTileLoader(QString baseUrl, QString diskCacheDirectory = {}, QObject* parent = nullptr);
    ~MapTileLoader() override;

    // The app's loader: the configured tile server, the cache directory of the path provider.
    static MapTileLoader* createDefault(QObject* parent);

    const QString& baseUrl() const { return m_baseUrl; }
    // Tiles of the public OpenStreetMap server must name their source on the map.
    bool needsAttribution() const;
    QString tileUrl(const MapTileId& id) const;

    // The decoded tile, or a null image while it is not loaded.
    QImage tile(const MapTileId& id) const;
    // Puts a decoded tile in memory (previews and benches draw without a server).
    void insert(const MapTileId& id, const QImage& image);
    // The tiles the views want now, most wanted first: each one not loaded, not loading and not
    // failed within the last kRetryMs is queued; the queue keeps nothing else.
    void want(const QList<MapTileId>& ids);
    int downloadsRunning() const { return int(m_running.size()); }
    int queued() const { return int(m_queue.size()); }

signals:
    void tileLoaded(const MapTileId& id);

private:
    void startNext();
    void finished(QNetworkReply* reply, const MapTileId& id);

    QString m_baseUrl;
    QNetworkAccessManager* m_network;
    QCache<MapTileId, QImage> m_tiles;
    QList<MapTileId> m_queue;
    QHash<MapTileId, QNetworkReply*> m_running;
    // When each failed tile last failed (monotonic ms).
    QHash<MapTileId, qint64> m_failed;
};
