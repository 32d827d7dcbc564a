/*
 * Checks the page that plays one clip, at three depths. A fake player plugin drives the controller
 * through loading, refusal and watch reports; the real screen receives mouse clicks on top of that
 * same fake; and the desktop's own player decodes a clip served from a local HTTP server. The fake
 * must be registered before a controller starts and outlive it, which the Player struct takes care
 * of. Tests with the fake measure watching on the test clock, while those with the real player run
 * in real time and are skipped where the clip does not load.
 */
#include "app/features/results/clip_player_controller.h"
#include "app/features/results/clip_player_screen.h"
#include "app/platform/plugin_registry.h"
#include "host/media/qt_network_video_player.h"
#include "tests/results/results_fixture.h"
#include "tests/support/fake_network_video_player.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/video_session_area.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <functional>

// Outside the namespace: the macro declares the resource's initialiser where it stands.
void initFakeBackendResources()
{
    // Called explicitly because the linker may drop a resource's automatic initialiser when it
    // comes from a static library; load() reads the test clip from this resource.
    Q_INIT_RESOURCE(fake_backend);
}

namespace {

// A clip that plays unless told otherwise. Passing std::nullopt gives one without an address, and
// the length is in seconds.
ClipItem playable(
    std::optional<QString> address = QStringLiteral("https://cdn.talvio.app/clips/c-1.webm"), double seconds = 10.0)
{
    ClipItem clip;
    clip.clipId = QStringLiteral("c-1");
    clip.category = QStringLiteral("funny");
    clip.durationS = seconds;
    clip.videoUrl = std::move(address);
    return clip;
}

// Declare it before any controller or screen in a test: locals are destroyed in reverse order, so
// the plugin and fixture then outlive them.
struct Player {
    ResultsFixture r;
    FakeNetworkVideoPlayerPlugin* plugin = nullptr;

    Player()
    {
        auto owned = std::make_unique<FakeNetworkVideoPlayerPlugin>();
        // The plain pointer is taken before ownership moves to the registry; it stays usable until
        // the destructor unregisters the plugin.
        plugin = owned.get();
        PluginRegistry::instance().registerPlugin(std::move(owned));
    }
    // Clears the channel for the next test, which registers a plugin of its own. The fixture is
    // still alive here, as members go after this body.
    ~Player() { PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(NetworkVideoPlayerPlugin::kChannel)); }
};

// The fake backend's clip served locally and loaded by the desktop's own player.
struct DecodedClip {
    // Declared before the player, so the player is destroyed first and never outlives the server
    // it loads from.
    FakeHttpServer server;
    std::unique_ptr<QtNetworkVideoPlayer> player;
    QString skipped;

    // Returns false with the reason in skipped when the clip cannot be served or loaded; the tests
    // turn that into a skip, not a failure.
    bool load()
    {
        initFakeBackendResources();
        QFile file(QStringLiteral(":/fake-backend/clip_test_pattern.webm"));
        if (!file.open(QIODevice::ReadOnly) || !server.listen()) {
            skipped = QStringLiteral("The test clip could not be served");
            return false;
        }
        server.on("GET", "/clip.webm", FakeResponse::text(file.readAll(), 200, "video/webm"));
        player = std::make_unique<QtNetworkVideoPlayer>(QUrl(server.url(QStringLiteral("/clip.webm"))));
        // Sized 16:9 like the clip and shown, so that there is a view to paint and to grab.
        player->view()->resize(320, 180);
        player->view()->show();
        const auto loaded = TaskTest::start(player->initialize());
        if (!QTest::qWaitFor([&] { return loaded.done(); }, 25'000)) {
            skipped = QStringLiteral("The media backend did not load the clip in time");
            return false;
        }
        // result() throws what the loading threw, and its message becomes part of the skip reason.
        try {
            loaded.result();
        } catch (const std::exception& error) {
            skipped = QStringLiteral("The media backend could not load the clip: ") + error.what();
            return false;
        }
        return true;
    }

    // The view shows a picture, not the black it starts with.
    bool painted() const
    {
        // Samples every ninth pixel both ways: at 320 by 180 image pixels that is 36 by 20, or 720
        // points. One point brighter than 40 of 255 is enough, so near-black does not count as a
        // picture.
        const QImage shot = player->view()->grab().toImage();
        for (int y = 0; y < shot.height(); y += 9) {
            for (int x = 0; x < shot.width(); x += 9) {
                if (qGray(shot.pixel(x, y)) > 40)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

class TestClipPlayer : public QObject {
    Q_OBJECT

private slots:
    // A clip plays when its address is one the app loads video from and the player loads it.
    void playerStates_data()
    {
        QTest::addColumn<QString>("address"); // "-": absent
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("playing");
        // Counts the players created: zero means the address was turned down before a player was
        // made, one with a failure means the player itself could not load.
        QTest::addColumn<int>("players");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("plays") << "https://cdn.talvio.app/clips/c-1.webm"
                               << "" << true << 1 << QStringList { "session_detail_clip_play_start" };
        // A missing address shows the error state but tracks no error event; the empty one below
        // behaves the same.
        QTest::newRow("no address") << "-"
                                    << "" << false << 0 << QStringList {};
        QTest::newRow("empty address") << ""
                                       << "" << false << 0 << QStringList {};
        // An address that is refused is tracked as an error, unlike a missing one.
        QTest::newRow("plain http elsewhere") << "http://cdn.example/c-1.webm"
                                              << "" << false << 0 << QStringList { "error" };
        QTest::newRow("cannot load") << "https://cdn.talvio.app/clips/c-1.webm"
                                     << "Not a video" << false << 1 << QStringList { "error" };
    }
    void playerStates()
    {
        QFETCH(QString, address);
        QFETCH(QString, failure);
        QFETCH(bool, playing);
        Player p;
        // Set before start(), as the player created there is the one that has to fail.
        p.plugin->failure = failure;
        ClipPlayerController controller(playable(address == "-" ? std::nullopt : std::optional(address)));
        controller.start();
        // Lets the event loop run, so that loading has ended one way or the other before the
        // states are read.
        QTest::qWait(10);
        QCOMPARE(controller.isInitialized(), playing);
        QCOMPARE(controller.hasError(), !playing);
        QCOMPARE(controller.isPlaying(), playing);
        QTEST(p.plugin->created, "players");
        const auto events = p.r.f.events.take();
        QTEST(TrackedEvents::names(events), "events");
        if (playing) {
            // Read for the playing row alone: where no player was created there is no last one to
            // look at.
            QVERIFY(p.plugin->last->looping);
            QCOMPARE(events.first().properties,
                (QVariantMap { { "clip_id", "c-1" }, { "category", "funny" }, { "duration_s", 10.0 } }));
        } else if (!events.isEmpty()) {
            QCOMPARE(events.first().properties.value("context"), QVariant("clip_player_init"));
            QCOMPARE(events.first().properties.value("clip_id"), QVariant("c-1"));
        }
    }

    void tapsToggleControlsAndPlayback()
    {
        Player p;
        ClipPlayerScreen screen(playable());
        screen.resize(400, 800);
        screen.show();
        // Clicks are aimed at the overlay's geometry, so the window has to be on screen and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        ClipPlayerController* c = screen.controller();
        QVERIFY(c->isPlaying() && c->showControls());
        auto* overlay = screen.findChild<ClipPlayerOverlay*>();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->playPauseRect().center().toPoint());
        QVERIFY(!c->isPlaying());
        QCOMPARE(p.plugin->last->pauses, 1);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->playPauseRect().center().toPoint());
        QVERIFY(c->isPlaying());
        // A point away from the button hides the controls and leaves playback as it is.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(!c->showControls());
        // Hidden controls: the centre is just the page, a tap brings them back.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->playPauseRect().center().toPoint());
        // Still playing: the tap on the hidden button's place brought the controls back without
        // pausing.
        QVERIFY(c->showControls() && c->isPlaying());
    }

    // How much of the clip was watched, reported when the page goes.
    void watchReport_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("watchedMs");
        QTest::addColumn<double>("rate");
        // The rate is watched time over length: 20'000 ms of a 10 s clip is 2.0, so loops count
        // beyond 1.
        QTest::newRow("two loops") << 10.0 << 20'000LL << 2.0;
        QTest::newRow("half") << 10.0 << 5'000LL << 0.5;
        // 60 s of a 2 s clip would be 30 loops; the rate is capped at 10.
        QTest::newRow("many loops") << 2.0 << 60'000LL << 10.0;
        QTest::newRow("no length") << 0.0 << 5'000LL << 0.0;
        // 0.0009 s is 0.9 ms, less than one whole millisecond, and counts as no length: the rate
        // is 0, not the cap.
        QTest::newRow("under a millisecond") << 0.0009 << 5'000LL << 0.0;
        // A hostile length is no length: never cast to a count (undefined).
        QTest::newRow("1e300 seconds") << 1e300 << 5'000LL << 0.0;
    }
    void watchReport()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, watchedMs);
        Player p;
        // Held by pointer because the report is sent on destruction, which reset() sets off at a
        // chosen moment.
        auto controller = std::make_unique<ClipPlayerController>(
            playable(QStringLiteral("https://cdn.talvio.app/c.webm"), seconds));
        controller->start();
        p.r.f.events.take();
        // Watch time is read from this clock, so the reported watch_ms can be compared exactly.
        p.r.f.clock.advance(watchedMs);
        controller.reset();
        const auto ended = p.r.f.events.take(QStringLiteral("session_detail_clip_play_end"));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().properties.value("clip_id"), QVariant("c-1"));
        QCOMPARE(ended.first().properties.value("watch_ms").toLongLong(), watchedMs);
        QTEST(ended.first().properties.value("completion_rate").toDouble(), "rate");
    }

    void closedBeforeItPlayedReportsNothing()
    {
        Player p;
        p.plugin->failure = QStringLiteral("Not a video");
        {
            // The inner scopes end each controller before the events are read; otherwise the check
            // would pass without a close having happened.
            ClipPlayerController controller(playable());
            controller.start();
        }
        {
            ClipPlayerController controller(playable(std::nullopt));
            controller.start();
        }
        QVERIFY(p.r.f.events.take(QStringLiteral("session_detail_clip_play_end")).isEmpty());
    }

    // The desktop player really decodes the fake backend's clip and paints its pictures; skipped
    // where GStreamer cannot play it (QMediaFormat's codec list is no guide: it leaves out VP8
    // where GStreamer plays it).
    void decodesTheTestClip()
    {
        DecodedClip clip;
        if (!clip.load())
            QSKIP(qPrintable(clip.skipped));
        QtNetworkVideoPlayer& player = *clip.player;
        QVERIFY(player.isInitialized());
        player.setLooping(true);
        player.play();
        QVERIFY(QTest::qWaitFor([&] { return player.isPlaying(); }, 5'000));
        // The ratio is right only once the video's size is known; 16:9 is about 1.78, so passing
        // 1.7 tells that it has arrived.
        QVERIFY(QTest::qWaitFor([&] { return player.aspectRatio() > 1.7; }, 5'000));
        QCOMPARE(player.aspectRatio(), 16.0 / 9.0);
        QVERIFY(QTest::qWaitFor([&] { return clip.painted(); }, 5'000));
    }

    // The GUI thread never waits on the media pipeline: pausing, seeking, playing and letting go
    // of a playing video return at once (GStreamer's sink holds up a thread that changes its state
    // while a frame is on its way, up to 300 ms).
    void staysResponsiveWhilePlaying()
    {
        DecodedClip clip;
        if (!clip.load())
            QSKIP(qPrintable(clip.skipped));
        clip.player->setLooping(true);
        clip.player->play();
        // Frames must really be flowing, or the steps below would be timed on an idle pipeline.
        QVERIFY(QTest::qWaitFor([&] { return clip.painted(); }, 5'000));
        qint64 longest = 0;
        // Keeps the longest single step, not a sum, since one long hold is what a user would
        // notice.
        const auto timed = [&](const std::function<void()>& step) {
            QElapsedTimer elapsed;
            elapsed.start();
            step();
            longest = std::max(longest, elapsed.elapsed());
        };
        for (int round = 0; round < 4; ++round) {
            // Lets the clip play on for a while before each round, so that the pause meets a
            // running video.
            QTest::qWait(120);
            timed([&] { clip.player->pause(); });
            timed([&] { clip.player->seekToStart(); });
            timed([&] { clip.player->play(); });
        }
        QTest::qWait(120);
        // Destroying the player while it plays is timed too; clip.player is empty from here on.
        timed([&] { clip.player.reset(); });
        // Thirteen steps were timed, three in each of four rounds plus the release. A single one
        // of 50 ms or more fails the test and is named in the message.
        QVERIFY2(longest < 50, qPrintable(QStringLiteral("the GUI thread waited %1 ms").arg(longest)));
    }
};

// Widgets are shown and grabbed here, so this test needs the main with a GUI application.
TALVIO_TEST_MAIN(TestClipPlayer)
#include "tst_clip_player.moc"
