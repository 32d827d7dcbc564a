/*
 * Exercises the shared image loader against a local fake server: downloads, fitting, memory and
 * disk caches, size limits, failures, cancelling and sign-out. The loader is one instance for the
 * whole process, so init() and cleanup() both clear it and no test sees another's pictures. A test
 * calls load() with a context object and a Delivery, waits until the loader has settled or the
 * delivery was counted, then compares the picture, the requests the server saw and the log. A
 * failure arrives as a null picture, not as silence.
 */
#include "app/core/session/user_session.h"
#include "app/widgets/network_image_loader.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/jpeg_samples.h"
#include "tests/support/log_capture.h"
#include "tests/support/png_response.h"
#include "tests/support/process_state.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageWriter>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// A picture twice as wide as high: red on the left half, blue on the right.
QImage halves()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Columns 0 to 99 stay red and 100 to 199 turn blue, so a test can tell from two pixels which
    // part of the picture a crop kept.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    }
    return image;
}

// What one load handed back, if anything yet.
struct Delivery {
    // No value means nothing has arrived; a null image means the load ended in failure. The tests
    // rely on the difference.
    std::optional<QImage> picture;
    // Counted so that a second delivery for one load is noticed.
    int calls = 0;
};

QStringList filesUnder(const QString& directory)
{
    QStringList files;
    // Hidden files are listed too, so one left behind in a cache folder is not overlooked.
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

bool ownerOnly(const QString& directory)
{
    // True for an existing directory that its owner can read, write and enter and that grants
    // nothing to group or others.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFileInfo(directory).permissions();
    return QFileInfo(directory).isDir() && !(permissions & others) && (permissions & QFileDevice::ReadOwner)
        && (permissions & QFileDevice::WriteOwner) && (permissions & QFileDevice::ExeOwner);
}

} // namespace

class TestNetworkImageLoader : public QObject {
    Q_OBJECT

private:
    NetworkImageLoader& loader() { return NetworkImageLoader::instance(); }

    // Loads address for context; what arrives is written into delivery.
    void load(const QString& address, QObject* context, Delivery& delivery, const ImageFit& fit = {})
    {
        // The callback writes through a reference, so delivery must live until it has run or
        // context is gone.
        loader().load(
            address, context,
            [&delivery](const QImage& picture) {
                delivery.picture = picture;
                ++delivery.calls;
            },
            fit);
    }
    // False if the loader is still busy when the wait runs out. An idle loader may still have
    // deliveries on their way, so callers go on to wait for the call count.
    bool settled()
    {
        return WidgetTest::waitFor([this] { return !loader().isBusy(); });
    }

    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<FakeHttpServer> m_server;
    QString m_photo;

private slots:
    void init()
    {
        m_environment = std::make_unique<TestEnvironment>();
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        // The max-age lets the picture be kept for an hour, which the sign-out test needs to find
        // it on disk.
        m_server->on("GET", "/photos/{name}", pngResponse(halves()).withHeader("Cache-Control", "max-age=3600"));
        m_photo = m_server->url(QStringLiteral("/photos/maya.png"));
        loader().clear();
    }
    void cleanup()
    {
        // Cleared first, while the server and the environment that its downloads and files use
        // still exist.
        loader().clear();
        m_server.reset();
        m_environment.reset();
    }

    void loadsOfOneAddressShareOneDownloadAndEachGetsItsFit()
    {
        QObject context;
        Delivery whole;
        Delivery avatar;
        Delivery again;
        load(m_photo, &context, whole);
        // 40 by 40 at ratio 2 gives 80 by 80 pixels, and a radius of half the side makes a circle.
        load(m_photo, &context, avatar, { .size = QSize(40, 40), .ratio = 2, .radius = 20 });
        load(m_photo, &context, again);
        // Never before the call returns: a caller may still be building.
        QCOMPARE(whole.calls + avatar.calls + again.calls, 0);
        // Not enough alone: the download can be over before the callbacks have run, hence the wait
        // for the count.
        QVERIFY(settled());
        QTRY_COMPARE(whole.calls + avatar.calls + again.calls, 3);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/photos/maya.png")).size(), 1);
        QCOMPARE(whole.picture->size(), QSize(200, 100));
        QCOMPARE(again.picture->size(), QSize(200, 100));
        // Cut to a circle around the middle, at the device's pixels.
        const QImage& circle = *avatar.picture;
        QCOMPARE(circle.size(), QSize(80, 80));
        QCOMPARE(circle.devicePixelRatio(), 2.0);
        // The pixel at 1,1 lies about 54 from the centre at 40,40, beyond the radius of 40, so it
        // is fully transparent.
        QCOMPARE(qAlpha(circle.pixel(1, 1)), 0);
        // The middle 100 by 100 of the picture, columns 50 to 149, is scaled to 80. The border
        // between the colours falls at column 40, so 20 is red and 60 is blue.
        QCOMPARE(QColor(circle.pixel(20, 40)), QColor(Qt::red));
        QCOMPARE(QColor(circle.pixel(60, 40)), QColor(Qt::blue));
    }

    void aPictureInMemoryIsHandedOutWithoutARequest()
    {
        QObject context;
        Delivery first;
        const ImageFit fit { .size = QSize(32, 32), .radius = 16 };
        load(m_photo, &context, first, fit);
        QTRY_COMPARE(first.calls, 1);
        QVERIFY(loader().cached(m_photo, fit).size() == QSize(32, 32));
        m_server->clearRequests();

        Delivery second;
        load(m_photo, &context, second, fit);
        // Checked before the event loop runs again: the load found its picture and started no
        // work. The delivery still comes later, as for a download.
        QVERIFY(!loader().isBusy());
        QTRY_COMPARE(second.calls, 1);
        QCOMPARE(second.picture->size(), QSize(32, 32));
        QCOMPARE(m_server->requestCount(), 0);
        // Another fit of the same picture is prepared again.
        QVERIFY(loader().cached(m_photo, { .size = QSize(48, 48) }).isNull());
    }

    void noPictureIsHandedOutLargerThanTheMaximum()
    {
        // Scaled down with its shape kept: from 5000 to 2048 wide, the height goes from 40 to
        // about 16.4, hence at most 17 below.
        QImage strip(5000, 40, QImage::Format_RGB32);
        strip.fill(Qt::red);
        m_server->on("GET", "/strip.png", pngResponse(strip));
        QObject context;
        Delivery delivery;
        load(m_server->url(QStringLiteral("/strip.png")), &context, delivery);
        QTRY_COMPARE(delivery.calls, 1);
        QCOMPARE(delivery.picture->width(), NetworkImageLoader::kMaxSide);
        QVERIFY(delivery.picture->height() <= 17);
    }

    // Pictures are told by their bytes, not by the address or the server's word.
    void theFourFormatsLoad_data()
    {
        // The GIF row gives its length, 35, because its bytes hold zeros at which a plain string
        // would end.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG") << pngBytes(halves()) << QSize(200, 100);
        QTest::newRow("JPEG") << imageBytes(halves(), "JPEG") << QSize(200, 100);
        // One red pixel: Qt reads GIF files but does not write them.
        QTest::newRow("GIF") << QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                                           ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
            35) << QSize(1, 1);
        // The row's bytes are written by Qt here, so it exists only where Qt has a WebP writer.
        if (QImageWriter::supportedImageFormats().contains("webp"))
            QTest::newRow("WebP") << imageBytes(halves(), "WEBP") << QSize(200, 100);
    }
    void theFourFormatsLoad()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        m_server->on("GET", "/picture", FakeResponse::text(body, 200, "application/octet-stream"));
        QObject context;
        Delivery delivery;
        load(m_server->url(QStringLiteral("/picture")), &context, delivery);
        QTRY_COMPARE(delivery.calls, 1);
        QCOMPARE(delivery.picture->size(), size);
    }

    // A JPEG read scan after scan (progressive, or its first scan lacking some colour) keeps every
    // coefficient of the picture at the size it is stored at, whatever size it is decoded at: one
    // whose coefficients would take more than any picture read whole may is refused from its
    // header, before any pixel is decoded.
    void jpegsReadScanAfterScanAreCountedWhole_data()
    {
        // A coefficient takes two bytes. 6324 x 6324 is just under 40 million pixels, so four
        // components need 320 MB and three at full size 240 MB. The photo has 7.68 million pixels
        // and 1.5 samples for each, 23 MB, so it is decoded and scaled to 2048 wide.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size"); // empty: no picture
        // Within the pixel cap; 960 bytes whose coefficients would take 320 MB.
        QTest::newRow("progressive, four components, claiming 6324 x 6324")
            << JpegSamples::fileOfKind(QStringLiteral("progressive claim, four components"), QSize(6324, 6324))
            << QSize();
        // 240 MB.
        QTest::newRow("progressive 4:4:4, claiming 6324 x 6324")
            << JpegSamples::fileOfKind(QStringLiteral("progressive 4:4:4 claim"), QSize(6324, 6324)) << QSize();
        // Colour sampled as cameras do: 23 MB.
        QTest::newRow("progressive photo of 3200 x 2400")
            << JpegSamples::jpegOf(JpegSamples::photo(QSize(3200, 2400)), true) << QSize(2048, 1536);
    }
    void jpegsReadScanAfterScanAreCountedWhole()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        QVERIFY(!body.isEmpty());
        m_server->on("GET", "/scans.jpg", FakeResponse::text(body, 200, "image/jpeg"));
        LogCapture log;
        QObject context;
        Delivery delivery;
        // Read before the load, so that the comparison further down counts only the growth this
        // picture caused.
        const qint64 peakBefore = peakResidentKb();
        load(m_server->url(QStringLiteral("/scans.jpg")), &context, delivery);
        QVERIFY(WidgetTest::waitFor([&delivery] { return delivery.calls == 1; }, 60'000));
        // An expected size that is empty marks a row to be refused; the others end here.
        if (!size.isEmpty()) {
            QCOMPARE(delivery.picture->size(), size);
            return;
        }
        // A refusal is delivered too, once, as a null picture.
        QVERIFY(delivery.picture->isNull());
        // Decoding the first took 354 MB here.
        QVERIFY2(peakResidentKb() - peakBefore < 64 * 1024,
            qPrintable(QString::number(peakResidentKb() - peakBefore) + " kB more"));
        const QStringList lines = log.linesStartingWith(QStringLiteral("[NetworkImageLoader]"));
        // Exactly one line for one refusal. 240 and 320 MB are over the limit of 160 it names.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QLatin1String("more than 160 MB to decode")), qPrintable(lines.first()));
    }

    void failures_data()
    {
        // path is used just to recognise the silent row; address is what gets loaded, and requests
        // is how many must reach the server. The query stands for a signature that has to stay out
        // of the log.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("requests");
        QTest::newRow("larger than the cap") << "/big"
                                             << "/big?sig=secret"
                                             << "larger than 10 MB" << 1;
        QTest::newRow("streamed past the cap") << "/endless"
                                               << "/endless?sig=secret"
                                               << "larger than 10 MB" << 1;
        QTest::newRow("no picture") << "/text"
                                    << "/text?sig=secret"
                                    << "not an image" << 1;
        QTest::newRow("a drawing") << "/drawing.png"
                                   << "/drawing.png?sig=secret"
                                   << "not an image" << 1;
        QTest::newRow("a bitmap of another format") << "/old.png"
                                                    << "/old.png?sig=secret"
                                                    << "not an image" << 1;
        // 81 million pixels of one colour: small as a download, so it is the pixel count that
        // refuses it and not the cap on bytes.
        QTest::newRow("a picture of 9000x9000") << "/huge.png"
                                                << "/huge.png?sig=secret"
                                                << "larger than 40 megapixels" << 1;
        QTest::newRow("refused") << "/missing"
                                 << "/missing?sig=secret"
                                 << "HTTP 404" << 1;
        QTest::newRow("no answer") << "/silent"
                                   << "/silent?sig=secret"
                                   << "no answer in time" << 1;
        // No request at all: the address is turned down before anything is sent.
        QTest::newRow("not https") << "/unused"
                                   << "http://photos.example.com/maya.png?sig=secret"
                                   << "not an https address" << 0;
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        QFETCH(QString, reason);
        QFETCH(int, requests);
        // Made before the load, so that the loader's timeout runs on virtual time.
        VirtualClock clock;
        // One byte over the cap, the smallest body that must be refused.
        m_server->on("GET", "/big", FakeResponse::text(QByteArray(NetworkImageLoader::kMaxDownloadBytes + 1, 'x')));
        std::vector<FakeResponse::Chunk> chunks;
        // Twelve chunks of 1 MiB, so the cap of 10 MB is crossed while the body is still arriving.
        for (int i = 0; i < 12; ++i)
            chunks.push_back({ 0, QByteArray(1024 * 1024, 'x') });
        m_server->on("GET", "/endless", FakeResponse::eventStream(chunks, false));
        m_server->on("GET", "/text", FakeResponse::text("these are not the pixels you are looking for"));
        // Each served as a PNG picture, whatever it is.
        m_server->on(
            "GET", "/drawing.png", FakeResponse::text(svgDrawing(QSize(64, 64), qRgb(255, 0, 0)), 200, "image/png"));
        m_server->on("GET", "/old.png", FakeResponse::text(imageBytes(halves(), "BMP"), 200, "image/png"));
        m_server->on("GET", "/huge.png",
            FakeResponse::text(solidTrueColourPng(QSize(9000, 9000), qRgb(255, 0, 0)), 200, "image/png"));
        m_server->on("GET", "/missing", FakeResponse::text("no", 404));
        // The handler writes nothing, so the request stays open until the loader gives up.
        m_server->on("GET", "/silent", FakeResponse::manual([](ResponseWriter*) {}, 200, "image/png"));
        LogCapture log;
        QObject context;
        Delivery delivery;
        // An address that starts with a slash goes to the fake server; a full one is loaded as it
        // stands.
        load(address.startsWith(QLatin1Char('/')) ? m_server->url(address) : address, &context, delivery,
            { .size = QSize(40, 40), .radius = 20 });
        if (path == QLatin1String("/silent")) {
            // The request must have arrived before time moves, or the clock could advance past a
            // timeout that had not started yet.
            QVERIFY(m_server->waitForRequests(1));
            clock.advance(NetworkImageLoader::kTimeoutMs);
        }
        QVERIFY(settled());
        QTRY_COMPARE(delivery.calls, 1);
        QVERIFY(delivery.picture->isNull());
        QCOMPARE(m_server->requestCount(), requests);
        const QStringList lines = log.linesStartingWith(QStringLiteral("[NetworkImageLoader]"));
        // One failure writes one line, which gives the reason but not the query of the address.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
        QVERIFY2(!lines.first().contains(QLatin1String("secret")), qPrintable(lines.first()));
    }

    void aCallerGoneBeforeDeliveryHearsNothing()
    {
        // On the heap, so it can be destroyed between the load and its delivery.
        auto gone = std::make_unique<QObject>();
        QObject staying;
        Delivery forGone;
        Delivery forStaying;
        load(m_photo, gone.get(), forGone);
        load(m_photo, &staying, forStaying);
        // The event loop has not run since the two loads, so nothing can have been delivered yet.
        gone.reset();
        QVERIFY(settled());
        // Waited for first: once the other caller of the same download has its picture, a count of
        // 0 for the gone one means something.
        QTRY_COMPARE(forStaying.calls, 1);
        QVERIFY(!forStaying.picture->isNull());
        QCOMPARE(forGone.calls, 0);

        // With nobody left waiting, a download that would never end stops at once.
        m_server->on("GET", "/stalled", FakeResponse::manual([](ResponseWriter*) {}, 200, "image/png"));
        auto alone = std::make_unique<QObject>();
        Delivery forAlone;
        load(m_server->url(QStringLiteral("/stalled")), alone.get(), forAlone);
        // The photo's shared download was the first request and this is the second. Waiting for it
        // makes sure a running download is being stopped, not one still to start.
        QVERIFY(m_server->waitForRequests(2));
        alone.reset();
        // The server never answers here, so the loader can become idle this soon only by dropping
        // the download.
        QVERIFY(settled());
        QCOMPARE(forAlone.calls, 0);
    }

    void signingOutEmptiesThePrivateCaches()
    {
        const QString disk = loader().diskCacheDirectory();
        QVERIFY(ownerOnly(disk));
        QObject context;
        Delivery delivery;
        load(m_photo, &context, delivery);
        QTRY_COMPARE(delivery.calls, 1);
        // Checked without a wait: the file must be on disk by the time the picture is delivered.
        QVERIFY(!filesUnder(disk).isEmpty());
        QVERIFY(!loader().cached(m_photo).isNull());

        // The caches are looked at as soon as this task ends, so sign-out must have emptied them
        // by then and not some time later.
        TaskTest::waitForTask(UserSession::instance().signOut());

        QVERIFY(loader().cached(m_photo).isNull());
        QCOMPARE(filesUnder(disk), QStringList());
        // The folder itself stays, still closed to others, ready for the next session.
        QVERIFY(ownerOnly(disk));
        // The next load asks the server again.
        m_server->clearRequests();
        Delivery after;
        load(m_photo, &context, after);
        QTRY_COMPARE(after.calls, 1);
        QVERIFY(!after.picture->isNull());
        // With memory and disk both empty, the picture can come only from the server, and it takes
        // one request.
        QCOMPARE(m_server->requestCount(), 1);
    }
};

TALVIO_TEST_MAIN(TestNetworkImageLoader)

#include "tst_network_image_loader.moc"
