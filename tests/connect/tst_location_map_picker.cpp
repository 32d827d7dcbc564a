/*
 * Exercises the map picker, from the view it opens with to the point, place name and radius it
 * hands back. PickerRig supplies the tile server, a fake location plugin and a clock the tests
 * move by hand, then pushes the picker on a navigator. The map view reports moves to the
 * controller, which holds the point and radius; the panel, search field and snack bars follow the
 * controller. Geocoding fails on this desktop, so the tests count logged errors to learn how many
 * lookups ran. Permissions and server failures that matter at opening must be set before open().
 */
#include "app/core/navigation/navigator.h"
#include "app/features/connect/map/glyph_button.h"
#include "app/features/connect/map/location_map_picker.h"
#include "app/features/connect/map/location_map_picker_controller.h"
#include "app/features/connect/map/location_radius_panel.h"
#include "app/features/connect/map/map_tile_loader.h"
#include "app/features/connect/map/slippy_map_view.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_location.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/map_tile_area.h"

#include <QBuffer>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QtMath>

#include <cmath>

// Lets QtTest store optional coordinates in data columns and fetch them again.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A picker opened on the app's navigator over a local server that answers every tile.
struct PickerRig {
    // Declared first and so destroyed last: the server and clock outlive the navigator and the
    // picker on it.
    ApiTestFixture f;
    // Not owned: the plugin registry owns the plugin. Null when the rig was made without location,
    // and not to be used once the plugin is unregistered.
    FakeLocation* location = nullptr;
    RootNavigator root;
    // Turns null when the picker is deleted after closing, where a plain pointer would dangle.
    QPointer<LocationMapPicker> picker;
    // One entry for each confirmation, holding latitude, longitude, place name and miles in that
    // order; the tests read them by index.
    QList<QVariantList> results;

    explicit PickerRig(bool withLocation = true)
    {
        if (withLocation) {
            auto plugin = std::make_unique<FakeLocation>();
            // Taken before the move below, which leaves the unique_ptr empty.
            location = plugin.get();
            PluginRegistry::instance().registerPlugin(std::move(plugin));
        }
        // Draws the tile from zoom and column only. The file part is not read, so tiles in the
        // same column share one picture.
        f.server.on("GET", "/map/tiles/{z}/{x}/{file}", [](const RecordedRequest& request) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            MapTileArea::drawTile(request.params.value("z").toInt(), request.params.value("x").toInt(), 0)
                .save(&buffer, "PNG");
            return FakeResponse::text(png, 200, "image/png");
        });
        // A fixed size makes the view, its centre and the tiles it needs the same in each run.
        root.navigator.resize(400, 800);
        root.navigator.show();
    }
    // The registry outlives the rig, so the plugin must be removed or the next test would find it.
    // This runs for a rig without location too.
    ~PickerRig() { PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(LocationPlugin::kChannel)); }

    // Settles before returning, so the position read and the first place lookup made at opening
    // are done when the test goes on. The callback writes into this rig, which therefore has to
    // outlive the picker.
    LocationMapPicker* open(std::optional<double> latitude, std::optional<double> longitude, double radius)
    {
        picker = new LocationMapPicker(
            latitude, longitude, radius, [this](double lat, double lon, const QString& name, double miles) {
                results.append({ lat, lon, name, miles });
            });
        root.navigator.push(picker);
        settle();
        return picker;
    }
    // Valid only while the picker is open, as the pointer is not checked.
    LocationMapPickerController& c() const { return *picker->controller(); }
    // QVERIFY returns without a value, so it sits in a void helper that open(), which returns a
    // pointer, can call.
    void settle() { QVERIFY(ServerTime::settle()); }
    // Moves the test clock and then lets what has come due run, so delays are tested to the
    // millisecond without real waiting.
    void advance(qint64 ms)
    {
        f.clock.advance(ms);
        settle();
    }
};

} // namespace

class TestLocationMapPicker : public QObject {
    Q_OBJECT

private slots:
    // The radius is held between 1 and 50 miles and also decides the zoom and the slider's range:
    // 10 miles opens at zoom 11.5 with a limit of 15, 30 miles at zoom 10 with the wider limit of
    // 50.
    void startingView_data()
    {
        QTest::addColumn<std::optional<double>>("latitude");
        QTest::addColumn<std::optional<double>>("longitude");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("startLatitude");
        QTest::addColumn<double>("startLongitude");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("startRadius");
        QTest::addColumn<int>("sliderMaximum");
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("pill");
        const std::optional<double> none;
        QTest::newRow("no pin") << none << none << 10.0 << 37.7749 << -122.4194 << 11.5 << 10.0 << 15 << "More"
                                << "15 mi"
                                << "10 miles";
        // Half a mile is raised to the minimum of 1. The pill does not adapt its wording, so it
        // reads "1 miles".
        QTest::newRow("half a mile") << none << none << 0.5 << 37.7749 << -122.4194 << 13.0 << 1.0 << 15 << "More"
                                     << "15 mi"
                                     << "1 miles";
        // 80 miles is cut to 50, and the view is chosen for the cut value.
        QTest::newRow("80 miles") << none << none << 80.0 << 37.7749 << -122.4194 << 9.5 << 50.0 << 50 << "Less"
                                  << "50 mi"
                                  << "50 miles";
        QTest::newRow("30 miles") << none << none << 30.0 << 37.7749 << -122.4194 << 10.0 << 30.0 << 50 << "Less"
                                  << "50 mi"
                                  << "30 miles";
        QTest::newRow("a pin of its own") << std::optional(51.5074) << std::optional(-0.1278) << 3.0 << 51.5074
                                          << -0.1278 << 13.0 << 3.0 << 15 << "More"
                                          << "15 mi"
                                          << "3 miles";
        // Each coordinate falls back on its own.
        QTest::newRow("latitude only") << std::optional(40.0) << none << 7.4 << 40.0 << -122.4194 << 11.5 << 7.4 << 15
                                       << "More"
                                       << "15 mi"
                                       << "7 miles";
    }
    void startingView()
    {
        QFETCH(std::optional<double>, latitude);
        QFETCH(std::optional<double>, longitude);
        QFETCH(double, radius);
        PickerRig rig;
        LocationMapPicker* picker = rig.open(latitude, longitude, radius);
        QTEST(rig.c().latitude(), "startLatitude");
        QTEST(rig.c().longitude(), "startLongitude");
        QTEST(picker->map()->zoom(), "zoom");
        // The map and the controller each hold the point; they must agree from the start.
        QCOMPARE(picker->map()->latitude(), rig.c().latitude());
        QTEST(rig.c().radiusMiles(), "startRadius");
        QTEST(picker->panel()->slider()->maximum(), "sliderMaximum");
        // The toggle reads its word alone; the bound beside it is the other part of the control.
        QTEST(picker->panel()->rangeToggle()->text(), "toggle");
        QTEST(picker->panel()->upperBoundText(), "bound");
        // The text is rounded while the stored radius is not: 7.4 reads "7 miles" and stays 7.4 in
        // the controller.
        QTEST(picker->panel()->radiusText(), "pill");
        // No geocoder on this desktop: the first lookup fails at once.
        QCOMPARE(rig.c().placeName(), QStringLiteral("Unknown location"));
        // The failed lookup is kept in the controller as "Unknown location", but the line on
        // screen goes on showing the search prompt.
        QCOMPARE(picker->placeLineText(), QStringLiteral("Search city, zip code, or address..."));
    }

    void lessNarrowsTheRange()
    {
        PickerRig rig;
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 30);
        // Narrowing pulls a radius beyond the new limit down to it: 30 becomes 15.
        QTest::mouseClick(picker->panel()->rangeToggle(), Qt::LeftButton);
        QCOMPARE(rig.c().radiusMiles(), 15.0);
        QCOMPARE(picker->panel()->slider()->maximum(), 15);
        QCOMPARE(picker->panel()->slider()->value(), 15);
        QCOMPARE(picker->panel()->rangeToggle()->text(), QStringLiteral("More"));
        QCOMPARE(picker->panel()->upperBoundText(), QStringLiteral("15 mi"));
        // The bound is part of the one control: tapping it widens the range too.
        QTest::mouseClick(picker->panel()->rangeToggle(), Qt::LeftButton, {}, QPoint(2, 10));
        QCOMPARE(picker->panel()->slider()->maximum(), 50);
        // Widening raises the limit only. The earlier 30 miles is not brought back.
        QCOMPARE(rig.c().radiusMiles(), 15.0);
        picker->panel()->slider()->setValue(42);
        QCOMPARE(rig.c().radiusMiles(), 42.0);
        QCOMPARE(picker->panel()->radiusText(), QStringLiteral("42 miles"));
    }

    // The point follows the map while it moves; the place is looked up 100 ms after the last move
    // end, and a further move end within those 100 ms starts the delay again.
    void dragThenLookUpOnce()
    {
        PickerRig rig;
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 10);
        // Started after opening, so a failure logged by the first lookup is not counted.
        LogCapture log;
        SlippyMapView* map = picker->map();
        const QPoint centre = map->rect().center();
        QTest::mousePress(map, Qt::LeftButton, {}, centre);
        QTest::mouseMove(map, centre + QPoint(40, 30));
        QVERIFY(rig.c().isMoving());
        QVERIFY(picker->isAreaBubbleShown());
        // toLatLng() returns latitude in x and longitude in y, which is why x is compared with the
        // latitude below.
        const QPointF expected = map->toLatLng(QPointF(map->width() / 2.0, map->height() / 2.0));
        QCOMPARE(rig.c().latitude(), expected.x());
        // The map content moves with the pointer, right and down, so the centre ends up over a
        // point further north and west.
        QVERIFY(rig.c().latitude() > 37.7749);
        QVERIFY(rig.c().longitude() < -122.4194);
        rig.advance(500); // no fling: the pointer rested before it was let go
        QTest::mouseRelease(map, Qt::LeftButton, {}, centre + QPoint(40, 30));
        QVERIFY(!rig.c().isMoving());
        rig.advance(60);
        // Sent by hand as a second move end, 60 ms after the release. At the next check 120 ms
        // have passed since the release but only 60 since this one, so no lookup has run; 40 ms
        // more completes its 100.
        emit map->moveEnded(map->latitude(), map->longitude());
        rig.advance(60);
        QCOMPARE(log.linesStartingWith(QStringLiteral("Reverse geocoding error: ")).size(), 0);
        rig.advance(40);
        QCOMPARE(log.linesStartingWith(QStringLiteral("Reverse geocoding error: ")).size(), 1);
        QVERIFY(!picker->isAreaBubbleShown());
        // Copied before confirming, because confirming closes the screen and the map may go with
        // it.
        const double latitude = map->latitude();
        QTest::mouseClick(picker->panel()->confirmButton(), Qt::LeftButton);
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(rig.results.first().at(0).toDouble(), latitude);
        QCOMPARE(rig.results.first().at(2).toString(), QStringLiteral("Unknown location"));
        QCOMPARE(rig.results.first().at(3).toDouble(), 10.0);
        QCOMPARE(rig.root.top(), QStringLiteral("home"));
    }

    void backClosesWithoutResult()
    {
        PickerRig rig;
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 10);
        // Outside search mode the back button leaves the picker, and the result callback is not
        // called.
        QTest::mouseClick(picker->backButton(), Qt::LeftButton);
        QVERIFY(rig.results.isEmpty());
        QCOMPARE(rig.root.top(), QStringLiteral("home"));
    }

    // Searching waits 500 ms after the last keystroke; blank text clears without searching; this
    // desktop's searches fail and show no card.
    void searchDebounce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("searches");
        QTest::newRow("spaces") << "   " << 0;
        QTest::newRow("a city") << "Oakland" << 1;
    }
    void searchDebounce()
    {
        QFETCH(QString, text);
        PickerRig rig;
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 10);
        QTest::mouseClick(picker->searchButton(), Qt::LeftButton);
        QVERIFY(rig.c().isSearchMode());
        QVERIFY(picker->searchField()->isVisible());
        LogCapture log;
        // The 100 ms steps make typing "Oakland" take 700 ms, longer than the 500 ms delay. A
        // delay that did not restart with each key would search in the middle of the word.
        for (const QChar c : text) {
            QTest::keyClick(picker->searchField(), c.toLatin1());
            rig.advance(100);
        }
        // The loop already waited 100 ms after the last key, so this makes 499 and the single
        // millisecond after it reaches 500.
        rig.advance(399);
        QCOMPARE(log.linesStartingWith(QStringLiteral("Location search error: ")).size(), 0);
        rig.advance(1);
        // Each search fails and logs one line here, so the number of lines is the number of
        // searches.
        QTEST(int(log.linesStartingWith(QStringLiteral("Location search error: ")).size()), "searches");
        QVERIFY(rig.c().searchResults().isEmpty());
        QVERIFY(!rig.c().isSearching());
        QVERIFY(!picker->isResultsCardShown());
        // Blank text cancels the search but is left in the field as typed.
        QCOMPARE(picker->searchField()->text(), text);
        // The close icon leaves search mode and clears the text.
        QTest::mouseClick(picker->backButton(), Qt::LeftButton);
        // In search mode the back button ends only the search; the picker stays open and reports
        // nothing.
        QVERIFY(!rig.c().isSearchMode());
        QVERIFY(picker->searchField()->text().isEmpty());
        QVERIFY(rig.results.isEmpty());
    }

    // permission is the state when the button is tapped, afterRequest the state the fake changes
    // to when asked, and requests how often it may be asked. An empty snackBar marks the rows that
    // must find a position.
    void myLocation_data()
    {
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("afterRequest");
        QTest::addColumn<bool>("fix");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("snackBar");
        // Stored as int, so the columns need no metatype for the enum.
        const int denied = int(LocationPermission::denied);
        const int deniedForGood = int(LocationPermission::deniedForever);
        const int granted = int(LocationPermission::whileInUse);
        QTest::newRow("denied, asked, denied")
            << true << denied << denied << true << QString() << 1 << "Location permission is required";
        QTest::newRow("denied for good is not asked")
            << true << deniedForGood << deniedForGood << true << QString() << 0 << "Location permission is required";
        // Permission is granted here, yet the read itself fails with PERMISSION_DENIED. That code
        // gets the permission message; other failures get the general one.
        QTest::newRow("source refused access")
            << true << granted << granted << false << "PERMISSION_DENIED" << 0 << "Location permission is required";
        QTest::newRow("no fix") << true << granted << granted << false << "POSITION_UNAVAILABLE" << 0
                                << "Could not determine your location";
        // Without a plugin there is no counter to read, so the requests value of this row is not
        // compared.
        QTest::newRow("no location plugin")
            << false << granted << granted << false << QString() << 0 << "Could not determine your location";
        QTest::newRow("denied, asked, granted") << true << denied << granted << true << QString() << 1 << QString();
        QTest::newRow("found") << true << granted << granted << true << QString() << 0 << QString();
    }
    void myLocation()
    {
        QFETCH(bool, plugin);
        QFETCH(bool, fix);
        QFETCH(int, permission);
        QFETCH(int, afterRequest);
        QFETCH(QString, failure);
        PickerRig rig(plugin);
        if (plugin) {
            // Denied at first: the screen's creation reads no position and asks nothing.
            rig.location->permission = LocationPermission::denied;
            rig.location->afterRequest = LocationPermission(afterRequest);
            // Without a position the fake fails with the row's code instead.
            if (!fix) {
                rig.location->position.reset();
                rig.location->failureCode = failure;
            }
        }
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 4);
        QVERIFY(!rig.c().devicePosition());
        if (plugin) {
            QCOMPARE(rig.location->requests, 0);
            QCOMPARE(rig.location->positionReads, 0);
            // The row's own permission is set only now, after opening, so what follows is caused
            // by the tap alone.
            rig.location->permission = LocationPermission(permission);
        }
        QSignalSpy snackBars(picker->controller(), &LocationMapPickerController::snackBar);
        LogCapture log;
        QTest::mouseClick(picker->myLocationButton(), Qt::LeftButton);
        rig.settle();
        QVERIFY(!rig.c().isLocating());
        // location is null in a rig without the plugin.
        if (plugin)
            QTEST(rig.location->requests, "requests");
        QFETCH(QString, snackBar);
        if (!snackBar.isEmpty()) {
            QCOMPARE(snackBars.size(), 1);
            QCOMPARE(snackBars.first().at(0).toString(), snackBar);
            QCOMPARE(snackBars.first().at(1).toLongLong(), 4000);
            // The map and the point stay where they were.
            QCOMPARE(rig.c().latitude(), 37.7749);
            QCOMPARE(picker->map()->latitude(), 37.7749);
            // The zoom for the 4 mile radius given at opening, between 13 for 3 miles and 11.5 for
            // 7.4.
            QCOMPARE(picker->map()->zoom(), 12.5);
            return;
        }
        QCOMPARE(snackBars.size(), 0);
        // The test sets no coordinates, so these are the ones the fake location holds by default.
        QCOMPARE(rig.c().latitude(), 40.7128);
        QCOMPARE(rig.c().longitude(), -74.006);
        QCOMPARE(rig.c().devicePosition(), std::optional(QPointF(40.7128, -74.006)));
        // Recentred at the zoom for the radius, and looked up again.
        QCOMPARE(picker->map()->latitude(), 40.7128);
        QCOMPARE(picker->map()->zoom(), 12.5);
        QCOMPARE(log.linesStartingWith(QStringLiteral("Reverse geocoding error: ")).size(), 1);
    }

    // A touchpad's rotation turns the map about its centre: the point under the pin stays, every
    // other point (and with it the circle and the tiles) turns clockwise by the gesture's degrees,
    // a drag afterwards keeps the point under the pointer, and the tiles still cover the corners.
    void rotateGesture_data()
    {
        QTest::addColumn<QList<double>>("steps");
        // The steps add up within one gesture: 30 and 60 turn the map by 90 degrees.
        QTest::newRow("a quarter clockwise") << QList<double> { 30, 60 };
        QTest::newRow("anticlockwise") << QList<double> { -20, -10 };
        QTest::newRow("diagonal") << QList<double> { 45 };
    }
    void rotateGesture()
    {
        QFETCH(QList<double>, steps);
        PickerRig rig;
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 10);
        SlippyMapView* map = picker->map();
        // Halves of the size and not rect().center(), which is in whole pixels and would miss the
        // true centre.
        const QPointF centre(map->width() / 2.0, map->height() / 2.0);
        // Remembers which place lies 100 pixels right of the centre before turning, so it can be
        // looked for on the turned map.
        const QPointF east = map->toLatLng(centre + QPointF(100, 0));
        // Compares by distance in view pixels, since the sines and cosines leave tiny rounding
        // differences.
        const auto near = [](const QPointF& a, const QPointF& b) { return QLineF(a, b).length() < 1e-6; };
        const QPointingDevice* pad = QPointingDevice::primaryPointingDevice();
        const auto send = [&](Qt::NativeGestureType type, double value) {
            // The gesture happens 30 and 40 pixels away from the centre. A map that turned about
            // the pointer would shift its centre and fail the checks below.
            QNativeGestureEvent event(type, pad, 2, centre + QPointF(30, 40), centre + QPointF(30, 40),
                map->mapToGlobal(centre + QPointF(30, 40)), value, {});
            QCoreApplication::sendEvent(map, &event);
        };
        send(Qt::BeginNativeGesture, 0);
        double degrees = 0;
        for (const double step : steps) {
            send(Qt::RotateNativeGesture, step);
            degrees += step;
        }
        send(Qt::EndNativeGesture, 0);
        // The rotation is kept from 0 up to 360: steps of -20 and -10 sum to -30 and read as 330.
        QVERIFY(std::abs(map->rotation() - std::fmod(degrees + 360, 360)) < 1e-9);
        QCOMPARE(map->latitude(), 37.7749);
        QCOMPARE(map->longitude(), -122.4194);
        QVERIFY(near(map->toView(rig.c().latitude(), rig.c().longitude()), centre));
        const double radians = qDegreesToRadians(degrees);
        // View coordinates grow downwards, so a positive angle turns clockwise: at 90 degrees the
        // place once right of the centre lies 100 pixels below it.
        const QPointF turned = centre + 100 * QPointF(std::cos(radians), std::sin(radians));
        const QPointF seen = map->toView(east.x(), east.y());
        QVERIFY2(near(seen, turned), qPrintable(QStringLiteral("%1, %2").arg(seen.x()).arg(seen.y())));

        const QPointF grabbed = centre + QPointF(20, 20);
        const QPointF under = map->toLatLng(grabbed);
        // The drag is given in view pixels, so the map has to turn it back by its own rotation
        // before moving the centre. Otherwise the grabbed place would slide away from the pointer.
        map->dragBy(QPointF(40, -10));
        QVERIFY(near(map->toView(under.x(), under.y()), grabbed + QPointF(40, -10)));
        QCOMPARE(rig.c().latitude(), map->latitude());

        // Painting makes the map ask for its tiles, so it has to come before the wait, or the
        // loader could look idle with nothing requested yet.
        map->repaint();
        QVERIFY(WidgetTest::waitFor(
            [&] { return picker->tileLoader()->downloadsRunning() == 0 && picker->tileLoader()->queued() == 0; }));
        // The corners are taken from the image's own size, which can differ from the widget's on a
        // scaled display.
        const QImage drawn = map->grab().toImage();
        for (const QPoint corner : { QPoint(1, 1), QPoint(drawn.width() - 2, 1), QPoint(1, drawn.height() - 2),
                 QPoint(drawn.width() - 2, drawn.height() - 2) })
            QVERIFY2(drawn.pixelColor(corner) != LocationMapPickerStyle::current().map.background,
                qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
    }

    // A tile refused during an outage is asked for again when the map next needs it, once a pause
    // after its failure has passed: the blank patch mends on a later move, and a server that is
    // down is not asked at every frame of a drag.
    void refusedTileComesBack_data()
    {
        // The two short pauses must leave the tile blank; the last row waits exactly kRetryMs, the
        // first moment a retry is allowed.
        QTest::addColumn<qint64>("pauseMs");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("the server back, the map moved at once") << qint64(0) << false;
        QTest::newRow("the server back, the map moved just before the pause ends")
            << MapTileLoader::kRetryMs - 1 << false;
        QTest::newRow("a tile refused, the server back, the map moved") << MapTileLoader::kRetryMs << true;
    }
    void refusedTileComesBack()
    {
        QFETCH(qint64, pauseMs);
        QFETCH(bool, drawn);
        PickerRig rig;
        // Set before opening, so the first round of tile downloads fails.
        rig.f.server.setRefusing(true);
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 10);
        SlippyMapView* map = picker->map();
        MapTileLoader* loader = picker->tileLoader();
        // Both counts must be zero: a queued tile is still to come even when no download is
        // running.
        const auto idle = [loader] { return loader->downloadsRunning() == 0 && loader->queued() == 0; };
        map->repaint();
        QVERIFY(WidgetTest::waitFor(idle));
        MapTileId centre;
        // Picks the tile under the middle of the view, which stays in view after the one pixel
        // drag below.
        for (const MapViewTile& tile :
            WebMercator::tilesForView(map->latitude(), map->longitude(), map->zoom(), map->size())) {
            if (tile.target.contains(QPointF(map->width() / 2.0, map->height() / 2.0)))
                centre = tile.id;
        }
        QVERIFY(loader->tile(centre).isNull());
        // The colour of a patch without a tile, taken as the reference for the last check.
        const QColor blank = map->grab().toImage().pixelColor(2, 2);

        // The server is back before the clock moves, so the pause alone decides whether the tile
        // returns.
        rig.f.server.setRefusing(false);
        rig.advance(pauseMs);
        map->dragBy(QPointF(1, 0));
        map->repaint();
        QVERIFY(WidgetTest::waitFor(idle));
        QCOMPARE(!loader->tile(centre).isNull(), drawn);
        // The refused attempts are not among the recorded requests, so a count of 1 is the retry
        // and 0 means the loader held back.
        QCOMPARE(rig.f.server.requestsTo(QUrl(loader->tileUrl(centre)).path()).size(), drawn ? 1 : 0);
        QCOMPARE(map->grab().toImage().pixelColor(2, 2) != blank, drawn);
    }

    // Creation shows the device's position as a dot without asking and without moving the map.
    void deviceDotAtCreation_data()
    {
        // A dot is expected only where permission was already granted; creation may not ask for it
        // in any row.
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("dot");
        QTest::newRow("granted") << int(LocationPermission::whileInUse) << true;
        QTest::newRow("denied") << int(LocationPermission::denied) << false;
        QTest::newRow("denied for good") << int(LocationPermission::deniedForever) << false;
    }
    void deviceDotAtCreation()
    {
        QFETCH(bool, dot);
        QFETCH(int, permission);
        PickerRig rig;
        // Set before open(), because the position is read while the screen is being created.
        rig.location->permission = LocationPermission(permission);
        LocationMapPicker* picker = rig.open(std::nullopt, std::nullopt, 10);
        QCOMPARE(rig.location->requests, 0);
        QCOMPARE(bool(picker->map()->devicePosition()), dot);
        // Even with the device's position known, the point stays at the default start; only the
        // my-location button moves it there.
        QCOMPARE(rig.c().latitude(), 37.7749);
        QCOMPARE(picker->map()->latitude(), 37.7749);
    }
};

TALVIO_TEST_MAIN(TestLocationMapPicker)
#include "tst_location_map_picker.moc"
