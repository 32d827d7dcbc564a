#include "tests/support/jpeg_samples.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

namespace {

// jpeg with its frame header claiming size.
QByteArray claimingSize(QByteArray jpeg, unsigned char frameMarker, QSize size)
{
    const qsizetype frame = JpegSamples::segment(jpeg, frameMarker);
    if (frame < 0)
        return {};
    qToBigEndian(quint16(size.height()), jpeg.data() + frame + 5);
    qToBigEndian(quint16(size.width()), jpeg.data() + frame + 7);
    return jpeg;
}

// jpeg (progressive, as Qt writes it) with every component at full resolution; empty when it has
// no progressive frame.
QByteArray allAtFullResolution(QByteArray jpeg)
{
    const qsizetype frame = JpegSamples::segment(jpeg, 0xC2);
    if (frame < 0)
        return {};
    for (int component = 0; component < jpeg[frame + 9]; ++component)
        jpeg[frame + 10 + 1 + component * 3] = char(0x11);
    return jpeg;
}

// The first bytes of jpeg (more than 900), cut inside its first scan; empty when that scan starts
// after 900 bytes.
QByteArray cutInFirstScan(QByteArray jpeg, qsizetype bytes)
{
    const qsizetype scan = JpegSamples::segment(jpeg, 0xDA);
    if (scan < 0 || scan > 900)
        return {};
    jpeg.truncate(bytes);
    return jpeg;
}

} // namespace

namespace JpegSamples {

QByteArray jpegOf(const QImage& picture, bool progressive)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return jpeg;
}

QImage photo(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(0x2B, 0x75, 0xC4));
    sky.setColorAt(1, QColor(0xE8, 0xA0, 0x54));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(0x30, 0x60, 0x30));
    for (int i = 0; i < 8; ++i)
        painter.drawEllipse(QPoint(size.width() * i / 8, size.height() * 3 / 4), size.width() / 10, size.height() / 6);
    painter.end();
    return picture;
}

QImage noise()
{
    QImage picture(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y * 7) % 256, (x * 13 + y * 53) % 256));
    }
    return picture;
}

qsizetype segment(const QByteArray& jpeg, unsigned char marker)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        if (static_cast<unsigned char>(jpeg[at + 1]) == marker)
            return at;
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return -1;
}

QByteArray fileOfKind(const QString& kind, QSize claim)
{
    if (kind == QLatin1String("progressive claim"))
        return cutInFirstScan(claimingSize(jpegOf(noise(), true), 0xC2, claim), 955);
    if (kind == QLatin1String("progressive claim, four components")) {
        // Every component at full resolution, and a fourth after the three: 8 bytes of
        // coefficients a pixel.
        QByteArray jpeg = allAtFullResolution(claimingSize(jpegOf(noise(), true), 0xC2, claim));
        const qsizetype frame = segment(jpeg, 0xC2);
        if (frame < 0 || jpeg[frame + 9] != char(3))
            return {};
        jpeg.insert(frame + 10 + 3 * 3, QByteArray("\x04\x11\x01", 3));
        jpeg[frame + 9] = char(4);
        qToBigEndian(quint16(qFromBigEndian<quint16>(jpeg.constData() + frame + 2) + 3), jpeg.data() + frame + 2);
        return cutInFirstScan(jpeg, 960);
    }
    // Every component at full resolution: 6 bytes of coefficients a pixel.
    if (kind == QLatin1String("progressive 4:4:4 claim"))
        return allAtFullResolution(claimingSize(jpegOf(noise(), true), 0xC2, claim));
    if (kind == QLatin1String("baseline claim, one component first")) {
        // The first scan holds the brightness alone; the colour would come in scans of its own.
        QByteArray jpeg = claimingSize(jpegOf(noise(), false), 0xC0, claim);
        const qsizetype scan = segment(jpeg, 0xDA);
        if (scan < 0 || jpeg[scan + 4] != char(3))
            return {};
        jpeg.replace(scan, 14, QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10));
        return jpeg;
    }
    if (kind == QLatin1String("progressive photo"))
        return jpegOf(photo(QSize(8000, 6000)), true);
    if (kind == QLatin1String("baseline photo"))
        return jpegOf(photo(QSize(8000, 6000)), false);
    if (kind == QLatin1String("baseline photo, marker-like bytes")) {
        // Ahead of its tables: a comment holding the bytes of a progressive frame claiming
        // 46000 x 46000, fill bytes, and two markers that stand alone.
        QByteArray jpeg = jpegOf(photo(QSize(8000, 6000)), false);
        const QByteArray fakeFrame("\xFF\xC2\x00\x11\x08\xB3\xB0\xB3\xB0\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
        QByteArray comment("\xFF\xFE\x00\x00", 4);
        comment += "made by hand " + fakeFrame;
        qToBigEndian(quint16(comment.size() - 2), comment.data() + 2);
        jpeg.insert(2, comment + QByteArray("\xFF\xFF\xFF\x01\xFF\xD0", 6));
        return jpeg;
    }
    return {};
}

} // namespace JpegSamples
