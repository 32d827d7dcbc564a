#include "app/utils/picked_image.h"
#include "tests/support/jpeg_samples.h"
#include "tests/support/process_state.h"
#include "tests/support/test_registration.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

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
        QVERIFY(!JpegSamples::jpegOf(JpegSamples::noise(), true).isEmpty());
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
            const QByteArray jpeg = JpegSamples::fileOfKind(kind, claim);
            QVERIFY(!jpeg.isEmpty());
            if (kind == QLatin1String("progressive photo")) {
                // Three components, brightness sampled 2 x 2 and colour 1 x 1 (4:2:0), as cameras do.
                const qsizetype frame = JpegSamples::segment(jpeg, 0xC2);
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

    // The hostile files are what their rows say: a few hundred bytes of a progressive JPEG whose
    // header (all that Qt's reader asks for its size) claims a huge picture.
    void theHostileFilesAreWhatTheySay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("claim");
        QTest::addColumn<int>("bytes");
        QTest::newRow("progressive claim") << "progressive claim" << QSize(46000, 46000) << 955;
        QTest::newRow("four components") << "progressive claim, four components" << QSize(6324, 6324) << 960;
    }
    void theHostileFilesAreWhatTheySay()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, claim);
        QFETCH(int, bytes);
        QByteArray progressive = JpegSamples::fileOfKind(kind, claim);
        QCOMPARE(progressive.size(), bytes);
        QVERIFY(JpegSamples::segment(progressive, 0xC2) > 0);
        QBuffer buffer(&progressive);
        QImageReader reader(&buffer, "jpeg");
        QCOMPARE(reader.size(), claim);
    }
};

TALVIO_TEST_MAIN(TestPickedImage)

#include "tst_picked_image.moc"
