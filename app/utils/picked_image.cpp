#include "app/utils/picked_image.h"

#include "app/platform/platform_exception.h"
#include "app/utils/picture_format.h"
#include "app/utils/user_cache.h"

#include <QDebug>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>
#include <QtEndian>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

const auto kNotAPicture = QStringLiteral("The file chosen is not a picture that can be opened.");
const auto kTooLarge = QStringLiteral("The picture is too large to open.");
const auto kNotWritten = QStringLiteral("The picture could not be prepared.");

// What a reader holds at once while it reads a picture: the size it decodes at, the bytes a pixel
// takes there, and what it keeps of the whole picture beside that (every coefficient of a JPEG it
// reads scan after scan).
struct DecodedExtent {
    QSize size;
    int bytesPerPixel = 4;
    qint64 wholeBytes = 0;
};

// The first bytes of the file: enough for a PNG's header chunk or a GIF's canvas.
QByteArray fileHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(29);
}

// What Qt's reader of format decodes to give a picture of size stored at size scaled, told from
// the file's first bytes (a JPEG's from its frame) before any pixel is read. A JPEG is decoded at
// the smallest number of eighths of its size that covers scaled, beside every coefficient of the
// picture when it is read scan after scan; a drawing at scaled; a PNG of 8-bit colour that is not
// interlaced row by row into scaled. Every other picture is decoded whole before it is scaled, a
// PNG of 16 bits a sample at 8 bytes a pixel, a GIF onto its canvas. None when a JPEG's frame
// cannot be read.
std::optional<DecodedExtent> decodedExtent(
    const QByteArray& format, const QString& path, const QSize& stored, const QSize& scaled)
{
    if (format == "jpeg") {
        QFile file(path);
        const std::optional<qint64> wholeBytes
            = file.open(QIODevice::ReadOnly) ? PictureFormat::jpegWholeBytes(file) : std::nullopt;
        if (!wholeBytes)
            return std::nullopt;
        const double factor
            = std::min(double(stored.width()) / scaled.width(), double(stored.height()) / scaled.height());
        const int eighths = std::clamp(int(std::ceil(8 / factor)), 1, 8);
        const QSize decoded(
            int(std::ceil(stored.width() * eighths / 8.0)), int(std::ceil(stored.height() * eighths / 8.0)));
        return DecodedExtent { .size = decoded, .wholeBytes = *wholeBytes };
    }
    const QByteArray head = fileHead(path);
    // A PNG's header chunk holds its bit depth at byte 24, its colour type at 25 and its
    // interlacing at 28.
    const bool png = format == "png" && head.size() >= 29;
    const int bitDepth = png ? static_cast<unsigned char>(head[24]) : 0;
    const DecodedExtent whole { stored, bitDepth == 16 ? 8 : 4 };
    // A GIF is drawn onto its whole canvas, whose size its header gives at byte 6, whatever size
    // its first frame claims.
    if (format == "gif" && head.size() >= 10) {
        const QSize canvas(
            qFromLittleEndian<quint16>(head.constData() + 6), qFromLittleEndian<quint16>(head.constData() + 8));
        return DecodedExtent { stored.expandedTo(canvas) };
    }
    if (scaled == stored)
        return whole;
    if (format == "svg" || format == "svgz")
        return DecodedExtent { scaled };
    // Red, green and blue, with or without alpha, or grey with alpha.
    const bool rowByRow = png && bitDepth == 8 && (head[25] == 2 || head[25] == 4 || head[25] == 6) && head[28] == 0;
    return rowByRow ? DecodedExtent { scaled } : whole;
}

// Whether a reader may hold extent: no more pixels than any picture may have, and within Qt's
// own allocation limit, which the reader would refuse anyway. What it keeps of the whole picture
// beside them, which the JPEG library allocates outside Qt's limit, is held to what the pixel cap
// lets a picture read whole take (a 48-megapixel photo sampled as cameras do fits).
bool decodable(const DecodedExtent& extent)
{
    if (!PictureFormat::withinPixelCap(extent.size) || extent.wholeBytes > PictureFormat::kMaxWholeJpegBytes)
        return false;
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 bytes = qint64(extent.size.width()) * extent.size.height() * extent.bytesPerPixel;
    return limitBytes == 0 || bytes <= limitBytes;
}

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

    const bool readScaled = scaled != stored && reader.supportsOption(QImageIOHandler::ScaledSize);
    const std::optional<DecodedExtent> extent
        = decodedExtent(reader.format(), path, stored, readScaled ? scaled : stored);
    if (!extent) {
        qDebug().noquote() << "[PickedImage] Not a picture: no frame";
        return { {}, kNotAPicture };
    }
    if (!decodable(*extent))
        return { {}, kTooLarge };
    if (readScaled)
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull()) {
        qDebug().noquote() << "[PickedImage] Not read:" << reader.errorString();
        return { {}, kNotAPicture };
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
