#pragma once

#include <QAbstractNetworkCache>
#include <QHash>
#include <QPointer>

class ImageCacheDatabase;

// A network cache whose records live in the image cache's database (a platform plugin), so that
// pictures once downloaded show again without the network. Responses the server marks as not to
// be stored are not kept.
class DatabaseNetworkCache : public QAbstractNetworkCache {
    Q_OBJECT
public:
    explicit DatabaseNetworkCache(ImageCacheDatabase* database, QObject* parent = nullptr);

    QNetworkCacheMetaData metaData(const QUrl& url) override;
    void updateMetaData(const QNetworkCacheMetaData& metaData) override;
    QIODevice* data(const QUrl& url) override;
    bool remove(const QUrl& url) override;
    qint64 cacheSize() const override;
    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override;
    void insert(QIODevice* device) override;

public slots:
    void clear() override;

private:
    static QString keyOf(const QUrl& url);

    QPointer<ImageCacheDatabase> m_database;
    // Responses being downloaded into the cache, with their metadata.
    QHash<QIODevice*, QNetworkCacheMetaData> m_preparing;
};
