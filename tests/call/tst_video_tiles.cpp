/*
 * Exercises the call's video tiles with Qt Test, from reading a participant record, through the
 * choice of picture, initials, preview or live video, to the geometry of the live surface. Picture
 * tests run a tile against a local fake HTTP server and count its requests. Meeting tests register
 * a fake client first, feed it attendees, and then read the tile's status and view and the
 * client's map from tile id to video sink. Tiles are created after the rig or server they depend
 * on, so they are also destroyed before it.
 */
#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/features/call/views/real_mode_video_tile.h"
#include "app/features/call/views/video_placeholder.h"
#include "app/features/call/views/video_tile.h"
#include "app/platform/plugin_registry.h"
#include "tests/call/call_test_images.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The test tables carry these types inside QVariant, so they need metatype declarations at global
// scope, ahead of the data functions that use them as columns.
Q_DECLARE_METATYPE(VideoTile::Content)
Q_DECLARE_METATYPE(std::optional<RealModeVideoTile::Status>)
Q_DECLARE_METATYPE(MeetingAttendee)

namespace {

// Shared by the config and the records: in these tests a record counts as local when its name
// equals the configured persona name.
const QString kLocalPersona = QStringLiteral("Jordan Vale");

VideoTileConfig tileConfig(bool isVideoEnabled = true)
{
    return VideoTileConfig { .isVideoEnabled = isVideoEnabled, .localPersonaName = kLocalPersona };
}

// Passing std::nullopt as the tile stands for an attendee without a video tile, which is a
// separate fact from the video flag: a camera can be on while no tile exists yet.
MeetingAttendee tileAttendee(const QString& id, bool videoOn, std::optional<int> tile)
{
    MeetingAttendee attendee;
    attendee.attendeeId = id;
    attendee.externalUserId = "user-" + id;
    attendee.isVideoOn = videoOn;
    attendee.videoTileId = tile;
    return attendee;
}

// A meeting the local attendee "me" has joined, with the fake client registered.
struct MeetingRig {
    // Members are built in this order and torn down in reverse, so the environment is in place
    // before the constructor body registers the client, and it outlives the clock.
    TestEnvironment environment;
    VirtualClock clock;
    // Not owned here: the plugin registry takes the client over, and this pointer only lets tests
    // feed attendees and read the bindings.
    FakeMeetingClient* meeting;

    MeetingRig()
    {
        auto plugin = std::make_unique<FakeMeetingClient>();
        // Taken before the move, because the unique_ptr is empty once the registry has received
        // it.
        meeting = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        MeetingJoinInfo info;
        // Tests that add the local attendee must use this same id; an attendee with a different id
        // counts as a partner.
        info.attendee.attendeeId = QStringLiteral("me");
        meeting->configure(info);
    }
};

} // namespace

// The tiles read the room's participant records, show a picture, initials or the camera, and in
// a real meeting follow the attendees to the live video without restarting it needlessly.
class TestVideoTiles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before readsRecords and then calls that once per row. The rows pin the
    // defaults: a missing name reads "Unknown" and missing flags read as on. The room's camera
    // switch only matters for a local record without its own isVideoOn.
    void readsRecords_data()
    {
        QTest::addColumn<QVariantMap>("participant");
        QTest::addColumn<bool>("videoEnabled");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("micOn");
        QTest::addColumn<bool>("videoOn");
        QTest::addColumn<bool>("local");
        QTest::newRow("empty record") << QVariantMap {} << true << "Unknown" << true << true << false;
        QTest::newRow("partner, flags given")
            << QVariantMap { { "name", "Maya Lind" }, { "isMicOn", false }, { "isVideoOn", false } } << true
            << "Maya Lind" << false << false << false;
        // The room's switch concerns the local camera, so a partner without a flag stays on even
        // when it is false.
        QTest::newRow("partner, camera switched off in the room")
            << QVariantMap { { "name", "Maya Lind" } } << false << "Maya Lind" << true << true << false;
        QTest::newRow("local, no flag, camera off")
            << QVariantMap { { "name", kLocalPersona } } << false << kLocalPersona << true << false << true;
        QTest::newRow("local, no flag, camera on")
            << QVariantMap { { "name", kLocalPersona } } << true << kLocalPersona << true << true << true;
        QTest::newRow("local, own flag wins") << QVariantMap { { "name", kLocalPersona }, { "isVideoOn", true } }
                                              << false << kLocalPersona << true << true << true;
    }
    void readsRecords()
    {
        QFETCH(QVariantMap, participant);
        QFETCH(bool, videoEnabled);
        const VideoTileRecord record = VideoTileRecord::read(participant, tileConfig(videoEnabled));
        QTEST(record.name, "name");
        QTEST(record.isMicOn, "micOn");
        QTEST(record.isVideoOn, "videoOn");
        QTEST(record.isLocal, "local");
    }

    // At most two initials are taken and upper-cased, so a third word is ignored. Two spaces
    // between words give only "M", as an empty second word would, and an empty name gives an empty
    // result.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "maya lind"
                                   << "ML";
        QTest::newRow("three words") << "Anna Maria Lind"
                                     << "AM";
        QTest::newRow("one word") << "Maya"
                                  << "M";
        QTest::newRow("double space") << "Maya  Lind"
                                      << "M";
        QTest::newRow("empty") << ""
                               << "";
    }
    void initials()
    {
        QFETCH(QString, name);
        QTEST(VideoPlaceholder::initials(name), "initials");
    }

    // What a tile holds follows the record: the preview for the local user, initials without a
    // picture or with the camera off (the picture is then never fetched), the picture otherwise.
    void tileContent_data()
    {
        QTest::addColumn<QVariantMap>("participant");
        // A flag instead of an address, since the server's URL is only known once the test body
        // has it listening.
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<VideoTile::Content>("content");
        // The picture is offered here too, which shows that the preview takes precedence over it.
        QTest::newRow("local user") << QVariantMap { { "name", kLocalPersona } } << true
                                    << VideoTile::Content::cameraPreview;
        QTest::newRow("partner without picture")
            << QVariantMap { { "name", "Maya Lind" } } << false << VideoTile::Content::placeholder;
        QTest::newRow("partner with camera off") << QVariantMap { { "name", "Maya Lind" }, { "isVideoOn", false } }
                                                 << true << VideoTile::Content::placeholder;
        QTest::newRow("partner with picture")
            << QVariantMap { { "name", "Maya Lind" } } << true << VideoTile::Content::image;
    }
    void tileContent()
    {
        QFETCH(QVariantMap, participant);
        QFETCH(bool, withImage);
        TestEnvironment environment;
        VirtualClock clock;
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.on("GET", "/avatars/maya.png", callPngResponse(QSize(30, 40), Qt::blue));
        if (withImage)
            participant.insert("imageUrl", server.url("/avatars/maya.png"));

        VideoTileConfig config = tileConfig();
        QWidget* preview = nullptr;
        // Captures the widget it hands out, so the test can check that the tile shows that very
        // widget and not merely one of the same type.
        config.cameraPreviewBuilder = [&] { return preview = new QWidget; };
        VideoTile tile(participant, false, config);
        tile.resize(160, 200);
        tile.show();
        QTEST(tile.content(), "content");
        if (tile.content() == VideoTile::Content::cameraPreview)
            QCOMPARE(tile.contentView(), preview);
        if (tile.content() == VideoTile::Content::image) {
            // The spy is attached after the tile is constructed, which works because the download
            // needs the event loop and so cannot settle before the wait.
            QSignalSpy settled(&tile, &VideoTile::imageSettled);
            QVERIFY(settled.wait(5000));
            // The image keeps its own 30 by 40 size and is not scaled to the 160 by 200 tile.
            QCOMPARE(tile.image().size(), QSize(30, 40));
        } else {
            // Gives a fetch that was wrongly queued a chance to go out before the requests are
            // counted.
            QCoreApplication::processEvents();
            QCOMPARE(server.requests().size(), 0);
        }
    }

    // A picture that fails, or whose address is neither https nor loopback, leaves the initials.
    void failedPictureShowsInitials()
    {
        TestEnvironment environment;
        VirtualClock clock;
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeResponse missing;
        missing.status = 404;
        server.on("GET", "/avatars/gone.png", missing);
        for (const QString& address : { server.url("/avatars/gone.png"), QStringLiteral("http://example.com/a.png") }) {
            VideoTile tile({ { "name", "Maya Lind" }, { "imageUrl", address } }, true, tileConfig());
            // Even the refused address first reports image content and settles later through the
            // event loop. A tile that settled inside its constructor would fail this check, and
            // the spy below would miss the signal.
            QCOMPARE(tile.content(), VideoTile::Content::image);
            QSignalSpy settled(&tile, &VideoTile::imageSettled);
            QVERIFY(settled.wait(5000));
            QCOMPARE(tile.content(), VideoTile::Content::placeholder);
            QCOMPARE(qobject_cast<VideoPlaceholder*>(tile.contentView())->name(), "Maya Lind");
        }
        // Counts both rounds on the one server: the missing picture was asked for once and not
        // retried after the 404.
        QCOMPARE(server.requests().size(), 1);
    }

    // A tile that goes while its picture is still loading (a layout switched away) hears nothing
    // more of the download.
    void tileGoneWhileItsPictureLoads()
    {
        TestEnvironment environment;
        VirtualClock clock;
        FakeHttpServer server;
        QVERIFY(server.listen());
        // The handler ignores its writer, so no answer is sent and the request is still open when
        // the tile is deleted.
        server.on("GET", "/avatars/slow.png", FakeResponse::manual([](ResponseWriter*) {}));
        auto* tile = new VideoTile(
            { { "name", "Maya Lind" }, { "imageUrl", server.url("/avatars/slow.png") } }, true, tileConfig());
        QSignalSpy settled(tile, &VideoTile::imageSettled);
        // Waits until the request has reached the server; deleting earlier would test a download
        // that had not begun.
        QTRY_COMPARE(server.requests().size(), 1);
        delete tile;
        // Delivers whatever the aborted download left queued. The spy may still be read after its
        // tile is gone and simply holds what it had recorded.
        QCoreApplication::processEvents();
        QCOMPARE(settled.size(), 0);
    }

    // In a real meeting the tile is the live one, whatever the record says.
    void realModeTileIgnoresRecord()
    {
        MeetingRig rig;
        VideoTileConfig config = tileConfig();
        config.isRealMode = true;
        // In the simulated mode this record would give the initials because of its camera flag.
        // Here the status comes from the meeting, where no partner has been added.
        VideoTile tile({ { "name", "Maya Lind" }, { "isVideoOn", false } }, true, config);
        QCOMPARE(tile.content(), VideoTile::Content::realMode);
        auto* live = qobject_cast<RealModeVideoTile*>(tile.contentView());
        QVERIFY(live);
        QCOMPARE(live->status(), RealModeVideoTile::Status::waitingForPartner);
    }

    // The four panels, and the live video keyed by its tile, bound to the meeting client.
    void realModePanels_data()
    {
        // An empty status means live video is expected. Rows with a status check the text and
        // leave the key unused; rows without one check the key, which is "video_" plus the tile id
        // for the local user and "partner_" plus the id otherwise.
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<QList<MeetingAttendee>>("others");
        QTest::addColumn<MeetingAttendee>("me");
        QTest::addColumn<std::optional<RealModeVideoTile::Status>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        const MeetingAttendee meOff = tileAttendee("me", false, std::nullopt);
        const MeetingAttendee meOn = tileAttendee("me", true, 3);
        using Status = RealModeVideoTile::Status;
        using Attendees = QList<MeetingAttendee>;
        QTest::newRow("own camera starting")
            << true << Attendees {} << meOff << std::optional(Status::startingCamera) << "Starting camera..."
            << "";
        QTest::newRow("own video") << true << Attendees {} << meOn << std::optional<Status>() << ""
                                   << "video_3";
        QTest::newRow("nobody there") << false << Attendees {} << meOn << std::optional(Status::waitingForPartner)
                                      << "Waiting for partner..."
                                      << "";
        QTest::newRow("partner's camera off") << false << Attendees { tileAttendee("maya", false, std::nullopt) }
                                              << meOn << std::optional(Status::cameraPaused) << "Camera paused"
                                              << "";
        // The video flag is on but there is no tile to bind, so the panel reports reconnecting and
        // not a paused camera.
        QTest::newRow("partner's video without tile")
            << false << Attendees { tileAttendee("maya", true, std::nullopt) } << meOn
            << std::optional(Status::reconnectingVideo) << "Reconnecting video..."
            << "";
        QTest::newRow("partner's video") << false << Attendees { tileAttendee("maya", true, 7) } << meOn
                                         << std::optional<Status>() << ""
                                         << "partner_7";
        // Sam comes first in the list but has no video. Taking the first partner found would show
        // "Camera paused" instead of tile 9.
        QTest::newRow("live video wins over an earlier attendee")
            << false << Attendees { tileAttendee("sam", false, std::nullopt), tileAttendee("maya", true, 9) } << meOn
            << std::optional<Status>() << ""
            << "partner_9";
    }
    void realModePanels()
    {
        QFETCH(bool, isLocal);
        QFETCH(QList<MeetingAttendee>, others);
        QFETCH(MeetingAttendee, me);
        QFETCH(std::optional<RealModeVideoTile::Status>, status);
        QFETCH(QString, key);
        MeetingRig rig;
        // Attendees are added before the tile exists, so this covers the state read at
        // construction; sameViewKept covers later updates.
        rig.meeting->putAttendee(me);
        for (const MeetingAttendee& other : others)
            rig.meeting->putAttendee(other);
        RealModeVideoTile tile(isLocal, false);
        tile.resize(200, 300);
        QCOMPARE(tile.status(), status);
        if (status) {
            QTEST(RealModeVideoTile::statusText(*status), "text");
            QVERIFY(!tile.videoView());
            return;
        }
        QCOMPARE(tile.view()->objectName(), key);
        QVERIFY(tile.videoView());
        // Safe to dereference only past the status branch, where a live view with a bound tile is
        // expected.
        const int tileId = *tile.videoView()->tileId();
        QCOMPARE(rig.meeting->boundTiles.value(tileId), tile.videoView()->sink());
    }

    // Attendee updates that leave the tile and the video flag alone keep the same live view (the
    // video is not restarted); a new tile replaces it and unbinds the old one; a camera going off
    // gives the paused panel.
    void sameViewKept()
    {
        MeetingRig rig;
        rig.meeting->putAttendee(tileAttendee("me", true, 3));
        rig.meeting->putAttendee(tileAttendee("maya", true, 7));
        RealModeVideoTile tile(false, true);
        // Watched, not compared by address: the replacement may be made where the first view was.
        const QPointer<QWidget> first = tile.view();
        QVERIFY(tile.videoView());

        // Differs from the attendee already stored in nothing that selects the video: tile 7 and
        // the camera flag are unchanged.
        MeetingAttendee unmuted = tileAttendee("maya", true, 7);
        unmuted.isMuted = false;
        rig.meeting->putAttendee(unmuted);
        rig.meeting->putAttendee(tileAttendee("sam", false, std::nullopt));
        QCOMPARE(tile.view(), first.data());

        rig.meeting->putAttendee(tileAttendee("maya", true, 8));
        // Checked straight after the update with no event loop in between, so the old view has to
        // be destroyed immediately; a deferred delete would leave this pointer set.
        QVERIFY(!first);
        QCOMPARE(tile.view()->objectName(), "partner_8");
        QVERIFY(!rig.meeting->boundTiles.contains(7));
        QCOMPARE(rig.meeting->boundTiles.value(8), tile.videoView()->sink());

        rig.meeting->putAttendee(tileAttendee("maya", false, std::nullopt));
        QCOMPARE(tile.status(), RealModeVideoTile::Status::cameraPaused);
        QVERIFY(!rig.meeting->boundTiles.contains(8));
    }

    // Nobody there and a partner who joins with the camera off have the same tile and flag; the
    // panel still moves on from waiting to paused.
    void partnerArrivingWithCameraOff()
    {
        MeetingRig rig;
        RealModeVideoTile tile(false, false);
        QCOMPARE(tile.status(), RealModeVideoTile::Status::waitingForPartner);
        // The status is read on the next line without processing events, so the tile must react to
        // the client's change synchronously.
        rig.meeting->putAttendee(tileAttendee("maya", false, std::nullopt));
        QCOMPARE(tile.status(), RealModeVideoTile::Status::cameraPaused);
    }

    void lookupFailuresAreLogged()
    {
        LogCapture log;
        const MeetingAttendeeMap map { tileAttendee("a", false, std::nullopt), tileAttendee("b", true, 2) };
        // The last argument selects whom to look for: true finds the attendee with the local id,
        // false finds somebody else. Neither a nor b is "me", so the result is empty and the
        // warning lists the keys in map order.
        const RealModeVideoTile::Choice self = RealModeVideoTile::choose(map, "me", true);
        QVERIFY(!self.attendee);
        QCOMPARE(log.linesStartingWith("⚠️ VideoTile: Self lookup failed"),
            QStringList { "⚠️ VideoTile: Self lookup failed. localAttendeeId=me, keys=[a, b]" });
        // The local attendee alone in an empty meeting is no failure; nobody else in a map of
        // two local entries is.
        QVERIFY(!RealModeVideoTile::choose({}, "me", true).attendee);
        QVERIFY(!RealModeVideoTile::choose({ tileAttendee("me", true, 1) }, "me", false).attendee);
        // Has to come before the two-entry case, because the capture accumulates and that case
        // adds the first partner warning.
        QCOMPARE(log.linesStartingWith("⚠️ VideoTile: Partner lookup failed").size(), 0);
        // The map keeps both entries despite their equal ids, which is why the message reads "me,
        // me" and why two entries do not guarantee a partner.
        QVERIFY(!RealModeVideoTile::choose({ tileAttendee("me", true, 1), tileAttendee("me", true, 1) }, "me", false)
                     .attendee);
        QCOMPARE(log.linesStartingWith("⚠️ VideoTile: Partner lookup failed"),
            QStringList { "⚠️ VideoTile: Partner lookup failed. localAttendeeId=me, keys=[me, me]" });
    }

    // The surface keeps the video's aspect (width divided by height), fills the whole panel and is
    // centred, so the excess hangs over equally on two opposite sides as negative offsets.
    void coverRect_data()
    {
        QTest::addColumn<QSizeF>("panel");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QRectF>("surface");
        QTest::newRow("same shape") << QSizeF(300, 400) << 0.75 << QRectF(0, 0, 300, 400);
        // The height fits at 400, so the width is 400 × 16/9 = 711.1111 and x is (300 − 711.1111)
        // / 2 = −205.5556.
        QTest::newRow("wide video in a tall panel")
            << QSizeF(300, 400) << 16.0 / 9 << QRectF(-205.5556, 0, 711.1111, 400);
        // Here the width fits at 400, so the height is 400 / 0.5 = 800 and y is (300 − 800) / 2 =
        // −250.
        QTest::newRow("tall video in a wide panel") << QSizeF(400, 300) << 0.5 << QRectF(0, -250, 400, 800);
        // A panel without width is returned unchanged; the usual calculation would give a surface
        // 225 wide at x = −112.5.
        QTest::newRow("no size") << QSizeF(0, 300) << 0.75 << QRectF(0, 0, 0, 300);
    }
    void coverRect()
    {
        QFETCH(QSizeF, panel);
        QFETCH(double, aspect);
        QFETCH(QRectF, surface);
        const QRectF got = RealModeVideoTile::coverRect(panel, aspect);
        // The expected values are rounded to four decimals, so an exact comparison of doubles
        // would fail; on a mismatch the message prints the rectangle obtained.
        QVERIFY2(std::abs(got.x() - surface.x()) < 0.01 && std::abs(got.y() - surface.y()) < 0.01
                && std::abs(got.width() - surface.width()) < 0.01 && std::abs(got.height() - surface.height()) < 0.01,
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    // A view unbinds its tile when it binds another and when it goes, but never the tile a later
    // view has taken over (two layouts show the same tile while they cross-fade).
    void videoViewUnbinding()
    {
        MeetingRig rig;
        auto view = std::make_unique<HybridVideoTileView>();
        view->bindTile(5);
        QCOMPARE(rig.meeting->boundTiles.value(5), view->sink());
        view->bindTile(6);
        QVERIFY(!rig.meeting->boundTiles.contains(5));
        QCOMPARE(rig.meeting->boundTiles.value(6), view->sink());

        auto successor = std::make_unique<HybridVideoTileView>();
        // Replaces the sink registered for tile 6 while the first view still considers it its own.
        // When that view is destroyed next, the entry must still hold the successor's sink, or the
        // visible video would stop.
        successor->bindTile(6);
        view.reset();
        QCOMPARE(rig.meeting->boundTiles.value(6), successor->sink());
        successor.reset();
        QVERIFY(rig.meeting->boundTiles.isEmpty());
    }

    // Frames set the shape the panel covers with: portrait 3:4 until the first.
    void videoFramesShapeTheSurface()
    {
        MeetingRig rig;
        rig.meeting->putAttendee(tileAttendee("maya", true, 7));
        RealModeVideoTile tile(false, false);
        tile.resize(300, 300);
        tile.show();
        HybridVideoTileView* video = tile.videoView();
        // Before any frame the aspect is 0.75, so a 300 wide tile needs a height of 300 / 0.75 =
        // 400, centred at y = (300 − 400) / 2 = −50.
        QCOMPARE(video->geometry(), QRect(0, -50, 300, 400));
        QImage frame(1280, 720, QImage::Format_RGB32);
        frame.fill(Qt::darkGreen);
        video->showFrame(frame);
        QCOMPARE(video->contentAspect(), 1280.0 / 720);
        // The new aspect makes the width 300 × 1280 / 720 = 533.33, with edges at −116.67 and
        // 416.67. In whole pixels these become −117 and 417, hence a width of 534 and not 533.
        QCOMPARE(video->geometry(), QRect(-117, 0, 534, 300));
        // The point is in the video view's own coordinates, not the tile's, and lies inside the
        // area the frame covers.
        QCOMPARE(video->grab().toImage().pixelColor(150, 150), QColor(Qt::darkGreen));
    }
};

// The moc include has to follow the class, since a Q_OBJECT class defined in a source file needs
// its generated code compiled in the same unit.
TALVIO_TEST_MAIN(TestVideoTiles)
#include "tst_video_tiles.moc"
