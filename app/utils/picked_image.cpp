#include "app/utils/picked_image.h"

#include <QDir>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPromise>
#include <QThreadPool>
#include <QUuid>

#include <QCoro/QCoroFuture>

#include <memory>

QCoro::Task<std::optional<QString>> PickedImage::prepare(QString path, Limits limits, QString directory, QString prefix)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, limits, directory, prefix] {
        promise->addResult(prepareNow(path, limits, directory, prefix));
        promise->finish();
    });
    const std::optional<QString> prepared = co_await future;
    co_return prepared;
}

std::optional<QString> PickedImage::prepareNow(
    const QString& path, const Limits& limits, const QString& directory, const QString& prefix)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const bool png = reader.format() == "png";
    const bool within = size.isValid() && size.width() <= limits.maxSide && size.height() <= limits.maxSide;
    if (!size.isValid() && !reader.canRead())
        return std::nullopt;
    if (within && !limits.reencode)
        return path;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > limits.maxSide || image.height() > limits.maxSide)
        image = image.scaled(limits.maxSide, limits.maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString target = QDir(directory).filePath(
        QStringLiteral("%1_%2.%3")
            .arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(12), QLatin1String(png ? "png" : "jpg")));
    QImageWriter writer(target, png ? "png" : "jpeg");
    writer.setQuality(limits.quality);
    if (!writer.write(image))
        return std::nullopt;
    return target;
}
