#include "app/utils/picked_image.h"

#include "app/platform/platform_exception.h"
#include "app/utils/user_cache.h"

#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <memory>

namespace {

const auto kNotAPicture = QStringLiteral("The file chosen is not a picture that can be opened.");
const auto kTooLarge = QStringLiteral("The picture is too large to open.");
const auto kNotWritten = QStringLiteral("The picture could not be prepared.");

// Qt refuses to decode a picture larger than its allocation limit (256 MB), which a large picture
// read whole exceeds. The limit is the process's: it is raised only for one such read at a time,
// and given back at once. Network pictures check their size themselves before they are read.
class WholeReadAllowance {
public:
    explicit WholeReadAllowance(qint64 bytes)
        : m_lock(&mutex())
        , m_previous(QImageReader::allocationLimit())
    {
        const qint64 megabytes = bytes / (1024 * 1024) + 1;
        if (m_previous != 0 && megabytes > m_previous)
            QImageReader::setAllocationLimit(int(megabytes));
    }
    ~WholeReadAllowance() { QImageReader::setAllocationLimit(m_previous); }
    WholeReadAllowance(const WholeReadAllowance&) = delete;
    WholeReadAllowance& operator=(const WholeReadAllowance&) = delete;

private:
    static QMutex& mutex()
    {
        static QMutex lock;
        return lock;
    }

    QMutexLocker<QMutex> m_lock;
    int m_previous;
};

// size scaled down to fit bounds, keeping its proportions; as it is when it fits.
QSize fitted(const QSize& size, const QSize& bounds)
{
    if (size.width() <= bounds.width() && size.height() <= bounds.height())
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

QCoro::Task<QString> PickedImage::jpegCopy(QString path, ImagePickOptions options)
{
    // The cache is found on this thread; the worker only reads and writes files.
    const QString target = UserCache::newFilePath(QString::fromLatin1(UserCache::kPhotos), QStringLiteral(".jpg"));
    auto promise = std::make_shared<QPromise<Copy>>();
    QFuture<Copy> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, options, target] {
        promise->addResult(jpegCopyNow(path, options, target));
        promise->finish();
    });
    const Copy copy = co_await future;
    if (!copy.failure.isEmpty())
        throw PlatformException(QString::fromLatin1(kInvalidImageCode), copy.failure);
    co_return copy.path;
}

PickedImage::Copy PickedImage::jpegCopyNow(const QString& path, const ImagePickOptions& options, const QString& target)
{
    QImageReader reader(path);
    // The bytes say what the file is, not its name.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid() || stored.isEmpty()) {
        qDebug().noquote() << "[PickedImage] Not a picture:" << reader.errorString();
        return { {}, kNotAPicture };
    }
    // The bounds as the file stores the picture, before it is turned upright.
    const QSize bounds(std::max(options.maxWidth, 1), std::max(options.maxHeight, 1));
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize storedBounds = turned ? bounds.transposed() : bounds;
    const QSize scaled = fitted(stored, storedBounds);

    const qint64 pixels = qint64(stored.width()) * stored.height();
    QImage image;
    if (scaled != stored && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(scaled);
        // Some readers (a PNG of 16 bits a sample) decode the whole picture before they scale it.
        const WholeReadAllowance allowance(std::min(pixels, kMaxWholePixels) * 8);
        image = reader.read();
    } else {
        if (pixels > kMaxWholePixels)
            return { {}, kTooLarge };
        // Up to 8 bytes a pixel (16 bits a channel) while it is decoded.
        const WholeReadAllowance allowance(pixels * 8);
        image = reader.read();
    }
    if (image.isNull()) {
        qDebug().noquote() << "[PickedImage] Not read:" << reader.errorString();
        return { {}, pixels > kMaxWholePixels ? kTooLarge : kNotAPicture };
    }
    const QSize upright = fitted(image.size(), bounds);
    if (upright != image.size())
        image = image.scaled(upright, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: what shows through is white.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }

    QFile file(target);
    if (target.isEmpty() || !file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return { {}, kNotWritten };
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(options.imageQuality);
    if (!writer.write(image)) {
        file.close();
        file.remove();
        return { {}, kNotWritten };
    }
    return { target, {} };
}
