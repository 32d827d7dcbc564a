#pragma once

#include "app/utils/picture_format.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QAbstractNetworkCache;
class QNetworkReply;
class QThreadPool;

// How a picture is prepared before it is handed out. An empty size keeps the picture as it came,
// made smaller only to fit NetworkImageLoader::kMaxSide on a side. Otherwise it is scaled to cover
// size (logical pixels; ratio device pixels each) and cut to it around its centre, with its
// corners rounded by radius: half the shorter side gives a circle.
struct ImageFit {
    QSize size;
    double ratio = 1.0;
    double radius = 0;

    bool operator==(const ImageFit&) const = default;
};

// The app's one image pipeline: pictures by address (avatars, thumbnails, photos in messages).
// Only addresses the app may load media from are fetched (https, or the loopback fake backend in
// development). Loads of one address share one download through a private cache (the image
// cache's database, or a folder only the user can read); decoding and scaling run on worker
// threads, and prepared pictures stay in memory (least recently used out first), so a list shows a
// picture it has shown before without any work. A download larger
// than kMaxDownloadBytes, a body that is no picture or an address that may not be loaded fails.
// A picture is a JPEG, PNG, WebP or GIF file, told by its first bytes whatever the address or the
// server say, of at most kMaxPixels: nothing else is decoded, and a larger one not even started;
// nor a JPEG whose decoder would keep more than PictureFormat::kMaxWholeJpegBytes of it.
class NetworkImageLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage&)>;

    static constexpr qint64 kMaxDownloadBytes = 10 * 1024 * 1024;
    // A picture is decoded whole before it is scaled: this many pixels take 160 MB at most.
    static constexpr qint64 kMaxPixels = PictureFormat::kMaxPixels;
    static constexpr qint64 kMemoryCacheBytes = 32 * 1024 * 1024;
    static constexpr qint64 kTimeoutMs = 20000;
    // No picture handed out is larger on a side, so no screen ever scales one without bound.
    static constexpr int kMaxSide = 2048;

    static NetworkImageLoader& instance();

    // Calls done, on context's thread and never before this returns, with the picture prepared for
    // fit, or with a null image when it cannot be had; never once context is gone. A picture held
    // in memory is handed out without a request.
    void load(const QString& address, QObject* context, Done done, const ImageFit& fit = {});
    // The picture prepared for fit when memory holds it; a null image otherwise.
    QImage cached(const QString& address, const ImageFit& fit = {});
    // Sign-out: the downloads under way stop (their callers get a null image), and every picture
    // leaves memory and the disk.
    void clear();
    // Downloads or preparations are under way.
    bool isBusy() const { return !m_jobs.isEmpty(); }
    QString diskCacheDirectory() const { return m_diskDirectory; }

private:
    struct Waiter {
        QPointer<QObject> context;
        Done done;
        QString address;
        ImageFit fit;
        QMetaObject::Connection watch;
    };
    // One address being fetched, then prepared, for everyone who asked for it meanwhile.
    struct Job {
        quint64 id = 0;
        QNetworkReply* reply = nullptr;
        QUrl url;
        QByteArray body;
        QList<Waiter> waiters;
        quint64 deadline = 0;
        bool tooLarge = false;
        bool timedOut = false;
    };

    NetworkImageLoader();

    void startDownload(const QString& key, Job& job);
    void onDownloaded(const QString& key, QNetworkReply* reply);
    void prepare(const QString& key, Job& job);
    // refusal says why pictures is empty when the body was refused before decoding.
    void onPrepared(const QString& key, quint64 jobId, const QList<ImageFit>& fits, const QList<QImage>& pictures,
        const QString& refusal);
    // The job's callers are all gone: its download stops.
    void dropUnwanted(const QString& key);
    void fail(const QString& key, const QString& reason);
    void deliver(Waiter& waiter, const QImage& picture);
    void makeDiskFolder();

    QNetworkAccessManager* m_network;
    QAbstractNetworkCache* m_disk = nullptr;
    QThreadPool* m_workers;
    QString m_diskDirectory;
    QHash<QString, Job> m_jobs;
    QCache<QString, QImage> m_memory;
    quint64 m_nextJob = 1;
};
