#include "app/config/env_config.h"
#include "app/features/connect/map/map_tile_loader.h"
#include "app/features/connect/map/map_tiles_config.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/jpeg_samples.h"
#include "tests/support/process_state.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/map_tile_area.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class TestMapTiles : public QObject {
    Q_OBJECT

private slots:
    // The stand-in draws a plausible picture, the same for the same tile, and refuses tiles
    // outside the world.
    void fakeBackendTiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("San Francisco at 11") << "/map/tiles/11/327/791.png" << 200;
        QTest::newRow("the world") << "/map/tiles/0/0/0.png" << 200;
        QTest::newRow("deepest") << "/map/tiles/19/83886/202650.png" << 200;
        QTest::newRow("x outside") << "/map/tiles/2/4/0.png" << 404;
        QTest::newRow("too deep") << "/map/tiles/20/0/0.png" << 404;
    }
    void fakeBackendTiles()
    {
        QFETCH(QString, path);
        FakeBackend backend;
        QVERIFY(backend.listen());
        const QStringList parts = path.split(QLatin1Char('/'));
        MapTileLoader loader(backend.server().url(QStringLiteral("/map/tiles")));
        const MapTileId id { parts.at(3).toInt(), parts.at(4).toInt(),
            parts.at(5).section(QLatin1Char('.'), 0, 0).toInt() };
        QSignalSpy loaded(&loader, &MapTileLoader::tileLoaded);
        loader.want({ id });
        QVERIFY(WidgetTest::waitFor([&] { return loader.downloadsRunning() == 0 && loader.queued() == 0; }));
        QFETCH(int, status);
        QCOMPARE(loader.tile(id).isNull(), status != 200);
        if (status != 200)
            return;
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loader.tile(id).size(), QSize(256, 256));
        QCOMPARE(loader.tile(id),
            MapTileArea::drawTile(id.z, id.x, id.y).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        const RecordedRequest request = backend.server().requestsTo(path, "GET").constFirst();
        QCOMPARE(request.header("User-Agent"), QByteArray("com.talvio_ai_mobile"));
    }

    // A tile is decoded as every other picture is: a PNG, JPEG, WebP or GIF told by its first
    // bytes, of at most 40 megapixels. Another format (whatever readers are installed), bytes that
    // are no picture, or a larger picture fail the tile, which is not asked for again until the
    // pause after a failure has passed.
    void tilesArePicturesLikeAnyOther_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loads");
        const auto encoded = [](const QImage& image, const char* format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        const QImage tile = MapTileArea::drawTile(3, 1, 1);
        QTest::newRow("PNG") << encoded(tile, "PNG") << true;
        QTest::newRow("JPEG") << encoded(tile, "JPEG") << true;
        QTest::newRow("progressive JPEG") << JpegSamples::jpegOf(tile, true) << true;
        QTest::newRow("BMP") << encoded(tile, "BMP") << false;
        QTest::newRow("PPM") << encoded(tile, "PPM") << false;
        QTest::newRow("SVG") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256'>"
                                           "<rect width='256' height='256' fill='rgb(58, 74, 90)'/></svg>")
                             << false;
        QTest::newRow("random bytes") << QByteArray("\x13\x37not a picture at all, just bytes") << false;
        // One bit a pixel: small to send, 40.3 megapixels once decoded.
        QImage huge(6500, 6200, QImage::Format_Mono);
        huge.fill(0);
        QTest::newRow("PNG over 40 megapixels") << encoded(huge, "PNG") << false;
        // Within the pixel cap and Qt's allocation limit, but a JPEG read scan after scan keeps
        // every coefficient beside the pixels: 268 MB for 960 bytes, and 201 MB.
        QTest::newRow("progressive JPEG of four components claiming 5792 x 5792")
            << JpegSamples::fileOfKind(QStringLiteral("progressive claim, four components"), QSize(5792, 5792))
            << false;
        QTest::newRow("progressive 4:4:4 JPEG claiming 5792 x 5792")
            << JpegSamples::fileOfKind(QStringLiteral("progressive 4:4:4 claim"), QSize(5792, 5792)) << false;
    }
    void tilesArePicturesLikeAnyOther()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, loads);
        VirtualClock clock;
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The server says it is a PNG, whatever it is.
        server.on("GET", "/tiles/{z}/{x}/{file}", FakeResponse::text(body, 200, "image/png"));
        MapTileLoader loader(server.url(QStringLiteral("/tiles")));
        const MapTileId id { 3, 1, 1 };
        const qint64 peakBefore = peakResidentKb();
        loader.want({ id });
        QVERIFY(WidgetTest::waitFor([&] { return loader.downloadsRunning() == 0 && loader.queued() == 0; }));
        QCOMPARE(!loader.tile(id).isNull(), loads);
        if (loads) {
            QCOMPARE(loader.tile(id).size(), QSize(256, 256));
        } else {
            // Refused before any pixel is decoded.
            QVERIFY2(peakResidentKb() - peakBefore < 64 * 1024,
                qPrintable(QString::number(peakResidentKb() - peakBefore) + " kB more"));
        }
        // A tile that failed is not asked for again at once; after the pause it is, and fails again.
        loader.want({ id });
        QCOMPARE(loader.queued(), 0);
        QCOMPARE(server.requestCount(), 1);
        if (loads)
            return;
        clock.advance(MapTileLoader::kRetryMs);
        loader.want({ id });
        QVERIFY(WidgetTest::waitFor([&] { return loader.downloadsRunning() == 0 && loader.queued() == 0; }));
        QCOMPARE(server.requestCount(), 2);
        QVERIFY(loader.tile(id).isNull());
        loader.want({ id });
        QCOMPARE(loader.queued() + loader.downloadsRunning(), 0);
    }

    void drawingIsPlausible()
    {
        // A city tile holds land, water and streets; the picture never changes.
        const QImage tile = MapTileArea::drawTile(12, 655, 1582);
        QCOMPARE(tile, MapTileArea::drawTile(12, 655, 1582));
        QVERIFY(tile != MapTileArea::drawTile(12, 656, 1582));
        QSet<QRgb> colours;
        for (int y = 0; y < tile.height(); y += 2) {
            for (int x = 0; x < tile.width(); x += 2)
                colours.insert(tile.pixel(x, y));
        }
        QVERIFY2(colours.size() >= 4, qPrintable(QString::number(colours.size())));
    }

    // At most two downloads at a time; the latest wish list goes first and tiles no longer
    // wanted are never fetched.
    void twoAtATime()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        QList<QPointer<ResponseWriter>> held;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        MapTileArea::drawTile(3, 1, 1).save(&buffer, "PNG");
        server.on("GET", "/tiles/{z}/{x}/{file}",
            FakeResponse::manual([&held](ResponseWriter* writer) { held.append(writer); }, 200, "image/png"));
        MapTileLoader loader(server.url(QStringLiteral("/tiles")));
        const QList<MapTileId> first = { { 3, 1, 1 }, { 3, 2, 1 }, { 3, 3, 1 }, { 3, 4, 1 } };
        loader.want(first);
        QVERIFY(server.waitForRequests(2));
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), 2);
        QCOMPARE(loader.downloadsRunning(), 2);
        QCOMPARE(loader.queued(), 2);
        // The view moved: only its tiles are still wanted.
        loader.want({ { 3, 5, 1 }, { 3, 1, 1 } });
        QCOMPARE(loader.queued(), 1);
        QVERIFY(WidgetTest::waitFor([&] { return held.size() == 2; }));
        held.at(0)->write(png);
        held.at(0)->finish();
        QVERIFY(server.waitForRequests(3));
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), 3);
        QCOMPARE(server.requests().at(2).path, QStringLiteral("/tiles/3/5/1.png"));
        QCOMPARE(loader.downloadsRunning(), 2);
        for (const RecordedRequest& request : server.requests())
            QCOMPARE(request.header("User-Agent"), QByteArray("com.talvio_ai_mobile"));
        QVERIFY(WidgetTest::waitFor([&] { return held.size() == 3; }));
        for (const QPointer<ResponseWriter>& writer : held) {
            if (writer && writer->isOpen()) {
                writer->write(png);
                writer->finish();
            }
        }
        QVERIFY(WidgetTest::waitFor([&] { return loader.downloadsRunning() == 0; }));
        QCOMPARE(server.requestCount(), 3);
        QVERIFY(!loader.tile({ 3, 1, 1 }).isNull());
    }

    // The tile server is a run-time setting; only https or this machine's http is taken.
    void tileServerSetting_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("used");
        const QString fallback = EnvConfig::apiBaseUrl() + QStringLiteral("/map/tiles");
        QTest::newRow("unset") << QString() << fallback;
        QTest::newRow("https") << "https://tiles.example.org/osm/"
                               << "https://tiles.example.org/osm";
        QTest::newRow("loopback http") << "http://127.0.0.1:9000/t"
                                       << "http://127.0.0.1:9000/t";
        QTest::newRow("plain http elsewhere") << "http://tiles.example.org" << fallback;
        QTest::newRow("not an address") << "ftp://x" << fallback;
    }
    void tileServerSetting()
    {
        QFETCH(QString, configured);
        const QByteArray before = qgetenv("TALVIO_MAP_TILES_URL");
        if (configured.isEmpty())
            qunsetenv("TALVIO_MAP_TILES_URL");
        else
            qputenv("TALVIO_MAP_TILES_URL", configured.toUtf8());
        const QString used = MapTilesConfig::baseUrl();
        if (before.isEmpty())
            qunsetenv("TALVIO_MAP_TILES_URL");
        else
            qputenv("TALVIO_MAP_TILES_URL", before);
        QTEST(used, "used");
        QVERIFY(!MapTileLoader(used).needsAttribution());
        QVERIFY(MapTileLoader(QStringLiteral("https://tile.openstreetmap.org")).needsAttribution());
    }
};

TALVIO_TEST_MAIN(TestMapTiles)
#include "tst_map_tiles.moc"
