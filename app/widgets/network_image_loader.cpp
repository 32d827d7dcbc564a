#include "app/widgets/network_image_loader.h"

#include "app/core/session/user_session.h"
#include "app/platform/image_cache_database.h"
#include "app/platform/plugin_registry.h"
#include "app/services/database_network_cache.h"
#include "app/utils/log_redaction.h"
#include "app/utils/media_url.h"
#include "packages/core/clock/clock.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Two at most, so a list full of new pictures leaves the machine's other cores alone.
constexpr int kImageWorkers = 2;

// What a log line may show of an address: never its query, which may carry a signature.
QString loaderShownAddress(const QUrl& url)
{
    const QString shown = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    return shown.isEmpty() ? QStringLiteral("(no address)") : LogRedaction::path(shown);
}

void loaderLog(const QUrl& url, const QString& reason)
{
    qDebug().noquote() << "[NetworkImageLoader] ❌ Picture not loaded (" + reason + "):" << loaderShownAddress(url);
}

// Memory holds pictures by the address as callers give it, so a view's lookup on every paint
// parses nothing.
QString loaderMemoryKey(const QString& address, const ImageFit& fit)
{
    return address + u'|' + QString::number(fit.size.width()) + u'x' + QString::number(fit.size.height()) + u'@'
        + QString::number(fit.ratio) + u'r' + QString::number(fit.radius);
}

QImage loaderFitted(const QImage& source, const ImageFit& fit)
{
    const int side = NetworkImageLoader::kMaxSide;
    if (fit.size.isEmpty() && (source.width() > side || source.height() > side))
        return source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (fit.size.isEmpty())
        return source;
    const QSize pixels(std::max(1, int(std::lround(fit.size.width() * fit.ratio))),
        std::max(1, int(std::lround(fit.size.height() * fit.ratio))));
    const QImage covered = source.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage cut = covered.copy(QRect((covered.width() - pixels.width()) / 2, (covered.height() - pixels.height()) / 2,
        pixels.width(), pixels.height()));
    if (fit.radius > 0) {
        QImage rounded(pixels, QImage::Format_ARGB32_Premultiplied);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(cut));
        const double radius = std::min(fit.radius * fit.ratio, std::min(pixels.width(), pixels.height()) / 2.0);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius, radius);
        painter.end();
        cut = rounded;
    } else {
        // The formats the screen paints fastest.
        cut.convertTo(cut.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    cut.setDevicePixelRatio(fit.ratio);
    return cut;
}

// The format of a picture by its first bytes: one of the four a picture from the network may be,
// else none. Whatever else Qt could decode (an SVG drawing, read from XML, among them) is not a
// picture here, whatever its address or the server call it.
// What a worker made of a body: a picture for every fit, or none and why.
struct LoaderPrepared {
    QList<QImage> pictures;
    QString refusal;
};

// On a worker thread: the body decoded once, then prepared for every fit; none when the body is
// no picture or too large a one. Only the reader of the format the bytes show may read them, and
// the size the file declares is checked before any pixel is decoded.
LoaderPrepared loaderPrepare(QByteArray body, const QList<ImageFit>& fits)
{
    const QByteArray format = PictureFormat::of(body);
    if (format.isEmpty())
        return {};
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return {};
    if (!PictureFormat::withinPixelCap(stored))
        return { {}, QStringLiteral("larger than 40 megapixels") };
    if (format == "jpeg") {
        // A JPEG read scan after scan keeps every coefficient of the picture at its stored size,
        // whatever size it is decoded at.
        const std::optional<qint64> whole = PictureFormat::jpegWholeBytes(body);
        if (!whole)
            return {};
        if (*whole > PictureFormat::kMaxWholeJpegBytes)
            return { {}, QStringLiteral("more than 160 MB to decode") };
    }
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Decoded no larger than the largest fit needs, whichever way the picture turns.
        double scale = 0;
        for (const ImageFit& fit : fits) {
            if (fit.size.isEmpty()) {
                scale
                    = std::max(scale, double(NetworkImageLoader::kMaxSide) / std::max(stored.width(), stored.height()));
                continue;
            }
            const double side = std::max(fit.size.width(), fit.size.height()) * fit.ratio;
            scale = std::max(scale, side / std::min(stored.width(), stored.height()));
        }
        if (scale > 0 && scale < 1)
            reader.setScaledSize(
                QSize(int(std::ceil(stored.width() * scale)), int(std::ceil(stored.height() * scale))));
    }
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    LoaderPrepared prepared;
    for (const ImageFit& fit : fits)
        prepared.pictures << loaderFitted(picture, fit);
    return prepared;
}

} // namespace

NetworkImageLoader& NetworkImageLoader::instance()
{
    static NetworkImageLoader* loader = [] {
        auto* created = new NetworkImageLoader;
        // A preparation still running when the application goes ends first.
        qAddPostRoutine([] { NetworkImageLoader::instance().m_workers->waitForDone(); });
        return created;
    }();
    return *loader;
}

NetworkImageLoader::NetworkImageLoader()
    : m_network(new QNetworkAccessManager(this))
    , m_workers(new QThreadPool(this))
    , m_diskDirectory(
          QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/network-images"))
    , m_memory(kMemoryCacheBytes)
{
    m_workers->setMaxThreadCount(kImageWorkers);
    // Pictures are kept in the image cache's database where the platform has one, else in a
    // private folder.
    if (auto* database = PluginRegistry::instance().find<ImageCacheDatabase>()) {
        m_disk = new DatabaseNetworkCache(database, this);
    } else {
        makeDiskFolder();
        auto* disk = new QNetworkDiskCache(this);
        disk->setCacheDirectory(m_diskDirectory);
        m_disk = disk;
    }
    m_network->setCache(m_disk);
    connect(&UserSession::instance(), &UserSession::signedOut, this, &NetworkImageLoader::clear);
}

void NetworkImageLoader::makeDiskFolder()
{
    // Other people's pictures: no other account of this machine may read them.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir().mkpath(QFileInfo(m_diskDirectory).absolutePath());
    if (!QFileInfo::exists(m_diskDirectory))
        QDir().mkdir(m_diskDirectory, ownerOnly);
    QFile::setPermissions(m_diskDirectory, ownerOnly);
}

void NetworkImageLoader::load(const QString& address, QObject* context, Done done, const ImageFit& fit)
{
    if (!context || !done)
        return;
    const std::optional<QUrl> url = MediaUrl::usable(address);
    if (!url) {
        if (!address.isEmpty())
            loaderLog(QUrl(address), QStringLiteral("not an https address"));
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return;
    }
    if (const QImage* held = m_memory.object(loaderMemoryKey(address, fit))) {
        QMetaObject::invokeMethod(
            context, [done = std::move(done), picture = *held] { done(picture); }, Qt::QueuedConnection);
        return;
    }
    const QString key = url->toString(QUrl::FullyEncoded);
    Waiter waiter { context, std::move(done), address, fit, {} };
    // A caller that goes before its picture arrives may leave the download without anyone.
    waiter.watch = connect(context, &QObject::destroyed, this,
        [this, key] { QTimer::singleShot(0, this, [this, key] { dropUnwanted(key); }); });
    auto found = m_jobs.find(key);
    if (found != m_jobs.end()) {
        found->waiters << std::move(waiter);
        return;
    }
    Job& job = m_jobs[key];
    job.id = m_nextJob++;
    job.url = *url;
    job.waiters << std::move(waiter);
    startDownload(key, job);
}

QImage NetworkImageLoader::cached(const QString& address, const ImageFit& fit)
{
    // Only addresses that may be loaded are ever held.
    const QImage* held = address.isEmpty() ? nullptr : m_memory.object(loaderMemoryKey(address, fit));
    return held ? *held : QImage();
}

void NetworkImageLoader::startDownload(const QString& key, Job& job)
{
    QNetworkRequest request(job.url);
    request.setTransferTimeout(int(kTimeoutMs));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply* reply = m_network->get(request);
    job.reply = reply;
    const auto refuseLarge = [this, key, reply](qint64 bytes) {
        auto found = m_jobs.find(key);
        if (bytes <= kMaxDownloadBytes || found == m_jobs.end() || found->reply != reply || found->tooLarge)
            return;
        found->tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, refuseLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            refuseLarge(length.toLongLong());
    });
    // Every arrival counts: Qt holds the progress signal back within a burst, and a sender that
    // stops right after one would otherwise stay under the cap until the time-out.
    connect(reply, &QNetworkReply::readyRead, this, [reply, refuseLarge] { refuseLarge(reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { onDownloaded(key, reply); });
    // The time-out runs on the app's clock, so tests can pass it without waiting.
    job.deadline = Clock::instance().schedule(kTimeoutMs, reply, [this, key, reply] {
        auto found = m_jobs.find(key);
        if (found == m_jobs.end() || found->reply != reply)
            return;
        found->timedOut = true;
        reply->abort();
    });
}

void NetworkImageLoader::onDownloaded(const QString& key, QNetworkReply* reply)
{
    reply->deleteLater();
    auto found = m_jobs.find(key);
    // Stopped: its callers are gone, or the user signed out.
    if (found == m_jobs.end() || found->reply != reply)
        return;
    Job& job = *found;
    job.reply = nullptr;
    Clock::instance().cancel(job.deadline);
    if (job.tooLarge) {
        fail(key, QStringLiteral("larger than 10 MB"));
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (job.timedOut || error == QNetworkReply::OperationCanceledError) {
        fail(key, QStringLiteral("no answer in time"));
        return;
    }
    if (error != QNetworkReply::NoError) {
        // Qt's own error text repeats the whole address, query and all.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        fail(key,
            status.isValid() ? QStringLiteral("HTTP %1").arg(status.toInt())
                             : QStringLiteral("network error %1").arg(int(error)));
        return;
    }
    job.body = reply->readAll();
    if (job.body.size() > kMaxDownloadBytes) {
        fail(key, QStringLiteral("larger than 10 MB"));
        return;
    }
    prepare(key, job);
}

void NetworkImageLoader::prepare(const QString& key, Job& job)
{
    QList<ImageFit> fits;
    for (const Waiter& waiter : std::as_const(job.waiters)) {
        if (waiter.context && !fits.contains(waiter.fit))
            fits << waiter.fit;
    }
    if (fits.isEmpty()) {
        for (Waiter& waiter : job.waiters)
            QObject::disconnect(waiter.watch);
        m_jobs.remove(key);
        return;
    }
    m_workers->start([this, key, id = job.id, body = job.body, fits] {
        const LoaderPrepared prepared = loaderPrepare(body, fits);
        QMetaObject::invokeMethod(
            this, [this, key, id, fits, prepared] { onPrepared(key, id, fits, prepared.pictures, prepared.refusal); },
            Qt::QueuedConnection);
    });
}

void NetworkImageLoader::onPrepared(const QString& key, quint64 jobId, const QList<ImageFit>& fits,
    const QList<QImage>& pictures, const QString& refusal)
{
    auto found = m_jobs.find(key);
    if (found == m_jobs.end() || found->id != jobId)
        return;
    if (pictures.size() != fits.size()) {
        fail(key, refusal.isEmpty() ? QStringLiteral("not an image") : refusal);
        return;
    }
    // Held under each spelling of the address its callers used.
    for (const Waiter& waiter : std::as_const(found->waiters)) {
        const qsizetype i = fits.indexOf(waiter.fit);
        const QString memoryKey = loaderMemoryKey(waiter.address, waiter.fit);
        if (i >= 0 && !m_memory.contains(memoryKey))
            m_memory.insert(memoryKey, new QImage(pictures[i]), std::max<qsizetype>(1, pictures[i].sizeInBytes()));
    }
    // Callers who asked meanwhile for a fit not prepared yet wait for the next round.
    QList<Waiter> served;
    QList<Waiter> waiting;
    for (Waiter& waiter : found->waiters)
        (fits.contains(waiter.fit) ? served : waiting) << std::move(waiter);
    found->waiters = std::move(waiting);
    if (found->waiters.isEmpty())
        m_jobs.erase(found);
    else
        prepare(key, *found);
    for (Waiter& waiter : served)
        deliver(waiter, pictures[fits.indexOf(waiter.fit)]);
}

void NetworkImageLoader::dropUnwanted(const QString& key)
{
    auto found = m_jobs.find(key);
    if (found == m_jobs.end() || !found->reply)
        return;
    const bool wanted = std::any_of(
        found->waiters.cbegin(), found->waiters.cend(), [](const Waiter& waiter) { return !waiter.context.isNull(); });
    if (wanted)
        return;
    QNetworkReply* reply = found->reply;
    Clock::instance().cancel(found->deadline);
    for (Waiter& waiter : found->waiters)
        QObject::disconnect(waiter.watch);
    m_jobs.erase(found);
    reply->abort();
}

void NetworkImageLoader::fail(const QString& key, const QString& reason)
{
    Job job = m_jobs.take(key);
    loaderLog(job.url, reason);
    for (Waiter& waiter : job.waiters)
        deliver(waiter, {});
}

void NetworkImageLoader::deliver(Waiter& waiter, const QImage& picture)
{
    QObject::disconnect(waiter.watch);
    if (!waiter.context)
        return;
    QMetaObject::invokeMethod(waiter.context, [done = std::move(waiter.done), picture] { done(picture); });
}

void NetworkImageLoader::clear()
{
    const QHash<QString, Job> jobs = std::exchange(m_jobs, {});
    for (const Job& job : jobs) {
        for (const Waiter& waiter : job.waiters) {
            QObject::disconnect(waiter.watch);
            if (waiter.context)
                QMetaObject::invokeMethod(
                    waiter.context, [done = waiter.done] { done({}); }, Qt::QueuedConnection);
        }
        if (job.reply) {
            Clock::instance().cancel(job.deadline);
            job.reply->abort();
        }
    }
    m_memory.clear();
    m_disk->clear();
    if (auto* disk = qobject_cast<QNetworkDiskCache*>(m_disk)) {
        QDir(m_diskDirectory).removeRecursively();
        makeDiskFolder();
        disk->setCacheDirectory(m_diskDirectory);
    }
    qDebug() << "[NetworkImageLoader] Pictures cleared";
}
