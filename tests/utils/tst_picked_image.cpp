#include "app/utils/picked_image.h"
#include "tests/support/test_registration.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/resource.h>

namespace {

// The most this process has held in memory so far, in kilobytes.
qint64 peakResidentKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A JPEG of picture as Qt writes it: colour sampled at half resolution both ways, in one
// interleaved scan or progressively.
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

// A photo-like picture: a gradient with a few shapes over it.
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

// Where the segment of marker starts in a JPEG as Qt writes it (no fill bytes), or -1.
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

// jpeg with its frame header claiming size.
QByteArray claiming(QByteArray jpeg, unsigned char frameMarker, QSize size)
{
    const qsizetype frame = segment(jpeg, frameMarker);
    if (frame < 0)
        return {};
    qToBigEndian(quint16(size.height()), jpeg.data() + frame + 5);
    qToBigEndian(quint16(size.width()), jpeg.data() + frame + 7);
    return jpeg;
}

// A small noisy picture, whose progressive JPEG runs to a few kilobytes.
QImage noise()
{
    QImage picture(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y * 7) % 256, (x * 13 + y * 53) % 256));
    }
    return picture;
}

// A file of kind; one that claims a size claims claim.
QByteArray fileOfKind(const QString& kind, QSize claim)
{
    if (kind == QLatin1String("progressive claim")) {
        // Cut after 955 bytes, inside its first scan.
        QByteArray jpeg = claiming(jpegOf(noise(), true), 0xC2, claim);
        if (segment(jpeg, 0xDA) < 0 || segment(jpeg, 0xDA) > 900)
            return {};
        jpeg.truncate(955);
        return jpeg;
    }
    if (kind == QLatin1String("progressive 4:4:4 claim")) {
        // Every component at full resolution: 6 bytes of coefficients a pixel.
        QByteArray jpeg = claiming(jpegOf(noise(), true), 0xC2, claim);
        const qsizetype frame = segment(jpeg, 0xC2);
        for (int component = 0; component < 3; ++component)
            jpeg[frame + 10 + 1 + component * 3] = char(0x11);
        return jpeg;
    }
    if (kind == QLatin1String("baseline claim, one component first")) {
        // The first scan holds the brightness alone; the colour would come in scans of its own.
        QByteArray jpeg = claiming(jpegOf(noise(), false), 0xC0, claim);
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

} // namespace

// What the picker makes of a JPEG: read at the smaller size where its reader streams it, counted
// whole where the reader keeps every coefficient of it (a progressive picture, or one whose first
// scan lacks some colour), and refused from its header when that is more than any picture may take.
class TestPickedImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Loads the JPEG reader, so that the rows time only the picker.
        QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
        QVERIFY(!jpegOf(noise(), true).isEmpty());
    }

    void jpegsAreCountedAsTheirReaderHoldsThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("claim");
        QTest::addColumn<QSize>("expected"); // empty: refused as too large
        // Refused from the header, before any pixel: every coefficient would take more than the
        // 160 MB any picture read whole may take (6.3 GB for the first).
        QTest::newRow("955 bytes of a progressive 46000 x 46000")
            << "progressive claim" << QSize(46000, 46000) << QSize();
        QTest::newRow("progressive 8000 x 6000, colour at full resolution")
            << "progressive 4:4:4 claim" << QSize(8000, 6000) << QSize();
        QTest::newRow("baseline 16000 x 16000, brightness scanned first")
            << "baseline claim, one component first" << QSize(16000, 16000) << QSize();
        // Blocks of brightness counted in pairs across, as the decoder rounds them: 160,063,488
        // bytes, where 3 bytes a pixel would make 159,903,744.
        QTest::newRow("progressive 8008 x 6656, just over") << "progressive claim" << QSize(8008, 6656) << QSize();
        // 159,678,720 bytes.
        QTest::newRow("progressive 8008 x 6640, just within")
            << "progressive claim" << QSize(8008, 6640) << QSize(8008, 6640).scaled(1200, 1200, Qt::KeepAspectRatio);
        // A 48-megapixel photo: 144 MB of coefficients when progressive.
        QTest::newRow("48-megapixel progressive photo") << "progressive photo" << QSize() << QSize(1200, 900);
        QTest::newRow("48-megapixel baseline photo") << "baseline photo" << QSize() << QSize(1200, 900);
        QTest::newRow("48-megapixel photo, marker-like bytes ahead")
            << "baseline photo, marker-like bytes" << QSize() << QSize(1200, 900);
    }
    void jpegsAreCountedAsTheirReaderHoldsThem()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, claim);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picked.jpg"));
        const QString target = dir.filePath(QStringLiteral("copy.jpg"));
        {
            const QByteArray jpeg = fileOfKind(kind, claim);
            QVERIFY(!jpeg.isEmpty());
            if (kind == QLatin1String("progressive photo")) {
                // Three components, brightness sampled 2 x 2 and colour 1 x 1 (4:2:0), as cameras do.
                const qsizetype frame = segment(jpeg, 0xC2);
                QVERIFY(frame > 0);
                QCOMPARE(jpeg.mid(frame + 9, 10), QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10));
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(jpeg), jpeg.size());
        }
        const qint64 peakBefore = peakResidentKb();
        QElapsedTimer elapsed;
        elapsed.start();
        const PickedImage::Copy copy
            = PickedImage::jpegCopyNow(path, { .maxWidth = 1200, .maxHeight = 1200, .imageQuality = 80 }, target);
        if (expected.isEmpty()) {
            QCOMPARE(copy.failure, QStringLiteral("The picture is too large to open."));
            QVERIFY(copy.path.isEmpty());
            QVERIFY(!QFile::exists(target));
            // Nothing decoded: the header alone is read (well under a millisecond; decoding the
            // 46000 x 46000 picture took half a minute and 6 GB here).
            QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed()) + " ms"));
            QVERIFY2(peakResidentKb() - peakBefore < 64 * 1024,
                qPrintable(QString::number(peakResidentKb() - peakBefore) + " kB more"));
            return;
        }
        QCOMPARE(copy.failure, QString());
        QCOMPARE(copy.path, target);
        QImageReader reader(copy.path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), expected);
    }

    // The hostile file is what its row says: 955 bytes of a progressive JPEG whose header (all
    // that Qt's reader asks for its size) claims 46000 x 46000.
    void theHostileFileIsWhatItSays()
    {
        QByteArray progressive = fileOfKind(QStringLiteral("progressive claim"), QSize(46000, 46000));
        QCOMPARE(progressive.size(), 955);
        QVERIFY(segment(progressive, 0xC2) > 0);
        QBuffer buffer(&progressive);
        QImageReader reader(&buffer, "jpeg");
        QCOMPARE(reader.size(), QSize(46000, 46000));
    }
};

TALVIO_TEST_MAIN(TestPickedImage)

#include "tst_picked_image.moc"
