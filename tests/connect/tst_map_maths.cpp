/*
 * Checks the Web Mercator arithmetic behind the map against fixed numbers: latitude and longitude
 * to pixels and back, a zoom split into tile level and scale, the tiles that cover a view, and a
 * radius in miles turned into pixels or into a zoom. The functions are called without any object,
 * so nothing carries over from one row to the next. World pixels count from the top-left corner of
 * a square map 256 * 2^zoom wide, and the expected values follow from that.
 */
#include "app/features/connect/map/location_map_picker_controller.h"
#include "app/features/connect/map/web_mercator.h"
#include "tests/support/test_registration.h"

#include <QTest>

#include <cmath>

// Qt Test calls the slot ending in _data first, then runs the slot of the same name once for each
// row. The pair must keep matching names, and each QFETCH must name a column with its exact type.
class TestMapMaths : public QObject {
    Q_OBJECT

private slots:
    void pointToPixel_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("origin at 0") << 0.0 << 0.0 << 0.0 << 128.0 << 128.0;
        QTest::newRow("origin at 1") << 0.0 << 0.0 << 1.0 << 256.0 << 256.0;
        QTest::newRow("top-left corner") << WebMercator::kMaxLatitude << -180.0 << 0.0 << 0.0 << 0.0;
        // Half a level is the whole level scaled by the square root of 2.
        QTest::newRow("origin at 11.5") << 0.0 << 0.0 << 11.5 << 370727.60009 << 370727.60009;
        // The world is 256 * 2^11.5 = 741455.2 pixels wide here, and x is (-122.4194 + 180) / 360
        // of that, about 118592.88.
        QTest::newRow("San Francisco at 11.5") << 37.7749 << -122.4194 << 11.5 << 118592.87583 << 286587.95851;
        QTest::newRow("London at 13") << 51.5074 << -0.1278 << 13.0 << 1047831.51104 << 697356.56480;
        // The latitude is held at kMaxLatitude, so 89.9 lands on the top edge at y 0, as the
        // corner row does.
        QTest::newRow("beyond the pole clamps") << 89.9 << 0.0 << 0.0 << 128.0 << 0.0;
    }
    void pointToPixel()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, zoom);
        QFETCH(double, x);
        QFETCH(double, y);
        const QPointF pixel = WebMercator::project(latitude, longitude, zoom);
        // The expected values are rounded to five decimals, so they are met within a thousandth of
        // a pixel and not exactly.
        QVERIFY2(std::abs(pixel.x() - x) < 1e-3, qPrintable(QString::number(pixel.x(), 'f', 5)));
        QVERIFY2(std::abs(pixel.y() - y) < 1e-3, qPrintable(QString::number(pixel.y(), 'f', 5)));
        // And back, within the projection's limits.
        const QPointF point = WebMercator::unproject(pixel, zoom);
        // unproject gives the latitude in x and the longitude in y. A clamped latitude can't be
        // recovered, so 89.9 has to come back as the limit.
        QVERIFY(std::abs(point.x() - WebMercator::clampLatitude(latitude)) < 1e-9);
        // Wrapping the difference makes -180 and 180 count as the same meridian.
        QVERIFY(std::abs(WebMercator::wrapLongitude(point.y() - longitude)) < 1e-9);
    }

    void levelAndScale_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("scale");
        QTest::newRow("whole") << 11.0 << 11 << 1.0;
        QTest::newRow("half") << 11.5 << 11 << std::sqrt(2.0);
        // The whole part picks the level and 2 to the power of the rest is the scale: 9.25 draws
        // level 9 tiles about 1.19 times their size.
        QTest::newRow("quarter") << 9.25 << 9 << std::exp2(0.25);
        QTest::newRow("deepest") << 19.0 << 19 << 1.0;
    }
    void levelAndScale()
    {
        QFETCH(double, zoom);
        QTEST(WebMercator::tileLevel(zoom), "level");
        QFETCH(double, scale);
        QVERIFY(std::abs(WebMercator::tileScale(zoom) - scale) < 1e-12);
    }

    void tilesOfAView_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("first"); // z, x, y
        QTest::addColumn<QList<int>>("last");
        // In the view's own pixels, so it is negative where the first tile begins left of the view
        // or above it.
        QTest::addColumn<QRectF>("firstTarget");
        // The world is 1024 wide and the view spans 256 to 768 both ways. Column 3 begins exactly
        // at 768 and must not be counted, which leaves columns and rows 1 and 2.
        QTest::newRow("four around the origin") << 0.0 << 0.0 << 2.0 << QSize(512, 512) << 4 << QList<int> { 2, 1, 1 }
                                                << QList<int> { 2, 2, 2 } << QRectF(0, 0, 256, 256);
        // The centre is at x 1023.71556, so the view begins at 767.71556 and column 2, from 512,
        // sits at -255.71556. Columns 2, 3 and 4 are needed, and 4 wraps round to 0.
        QTest::newRow("across the date line") << 0.0 << 179.9 << 2.0 << QSize(512, 256) << 6 << QList<int> { 2, 2, 1 }
                                              << QList<int> { 2, 0, 2 } << QRectF(-255.71556, -128, 256, 256);
        // Tiles of level 2 are drawn 362.03867 wide, and the view begins at 724.07734 - 256 =
        // 468.07734, which is 106.03867 into column 1.
        QTest::newRow("fractional zoom scales the tiles")
            << 0.0 << 0.0 << 2.5 << QSize(512, 512) << 4 << QList<int> { 2, 1, 1 } << QList<int> { 2, 2, 2 }
            << QRectF(-106.03867, -106.03867, 362.03867, 362.03867);
        // The view reaches 141 pixels above the world. That strip stays empty, since rows, unlike
        // columns, do not wrap.
        QTest::newRow("no rows above the pole") << 80.0 << 0.0 << 2.0 << QSize(512, 512) << 4 << QList<int> { 2, 1, 0 }
                                                << QList<int> { 2, 2, 1 } << QRectF(0, 141.04638, 256, 256);
        QTest::newRow("the picker's first view")
            << 37.7749 << -122.4194 << 11.5 << QSize(400, 800) << 6 << QList<int> { 11, 327, 790 }
            << QList<int> { 11, 328, 792 } << QRectF(-6.23010, -177.40766, 362.03867, 362.03867);
    }
    void tilesOfAView()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, zoom);
        QFETCH(QSize, size);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, last);
        QFETCH(QRectF, firstTarget);
        const QList<MapViewTile> tiles = WebMercator::tilesForView(latitude, longitude, zoom, size);
        // QTEST leaves the test on a mismatch, so first() and last() below are not reached with an
        // empty list.
        QTEST(int(tiles.size()), "count");
        const auto same = [](const MapTileId& id, const QList<int>& expected) {
            return id == MapTileId { expected[0], expected[1], expected[2] };
        };
        QVERIFY(same(tiles.first().id, first));
        QVERIFY(same(tiles.last().id, last));
        const QRectF target = tiles.first().target;
        QVERIFY2(std::abs(target.x() - firstTarget.x()) < 1e-3 && std::abs(target.y() - firstTarget.y()) < 1e-3
                && std::abs(target.width() - firstTarget.width()) < 1e-3,
            qPrintable(QStringLiteral("%1 %2 %3").arg(target.x()).arg(target.y()).arg(target.width())));
    }

    void circleRadius_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("miles");
        QTest::addColumn<double>("pixels");
        QTest::newRow("equator, 10 miles at 11.5") << 0.0 << 11.5 << 10.0 << 297.75496;
        // The map stretches by 1 / cos 37.7749, about 1.265, and 297.755 times that is about
        // 376.7.
        QTest::newRow("San Francisco, 10 miles at 11.5") << 37.7749 << 11.5 << 10.0 << 376.70311;
        // Twice as wide at 60 degrees, where the map stretches by 1 / cos 60.
        QTest::newRow("60 degrees, 10 miles at 11.5") << 60.0 << 11.5 << 10.0 << 595.50993;
        // At zoom 0 the whole equator is 256 pixels, so this row pins the length of a mile and the
        // equator together.
        QTest::newRow("a mile is 1609.34 metres") << 0.0 << 0.0 << 1.0 << 1609.34 * 256 / WebMercator::kEquatorMetres;
        QTest::newRow("a zoom level doubles it") << 0.0 << 12.5 << 10.0 << 2 * 297.75496;
    }
    void circleRadius()
    {
        QFETCH(double, latitude);
        QFETCH(double, zoom);
        QFETCH(double, miles);
        QFETCH(double, pixels);
        const double radius = WebMercator::circleRadiusPixels(latitude, zoom, miles);
        QVERIFY2(std::abs(radius - pixels) < 1e-3, qPrintable(QString::number(radius, 'f', 5)));
    }

    void zoomForRadius_data()
    {
        QTest::addColumn<double>("miles");
        QTest::addColumn<double>("zoom");
        // Each upper limit is paired with a value just past it, because the limit itself still
        // belongs to the closer zoom: 10 miles gives 11.5 and 11 miles gives 11.
        const QList<QPair<double, double>> table
            = { { 1, 13 }, { 3, 13 }, { 3.5, 12.5 }, { 5, 12.5 }, { 6, 11.5 }, { 10, 11.5 }, { 11, 11 }, { 15, 11 },
                  { 16, 10.5 }, { 25, 10.5 }, { 26, 10 }, { 35, 10 }, { 36, 9.5 }, { 50, 9.5 } };
        for (const auto& [miles, zoom] : table)
            QTest::addRow("%g miles", miles) << miles << zoom;
    }
    void zoomForRadius()
    {
        QFETCH(double, miles);
        QTEST(LocationMapPickerController::zoomForRadius(miles), "zoom");
    }
};

TALVIO_TEST_APPLESS_MAIN(TestMapMaths)
#include "tst_map_maths.moc"
