#include "app/features/reels/reels_clip_page.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/platform/plugin_registry.h"
#include "tests/results/results_fixture.h"
#include "tests/support/fake_network_video_player.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include "app/core/navigation/scaffold_messenger.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString kFeedPath = QStringLiteral("/video/clips/feed/v2");

Json feedClip(const QString& id, const QString& creator = QStringLiteral("u-a"), double seconds = 10.0)
{
    return { { "clip_id", id }, { "creator_user_id", creator }, { "creator_name", "Ann" }, { "partner_name", "Bob" },
        { "video_url", "https://cdn.talvio.app/clips/" + id.toStdString() + ".mp4" }, { "caption_text", "A moment" },
        { "category", "funny" }, { "duration_s", seconds }, { "like_count", 4 }, { "view_count", 10 },
        { "impression_id", "imp-" + id.toStdString() } };
}

FakeResponse feedPage(const QStringList& ids, const Json& nextToken = nullptr)
{
    Json clips = Json::array();
    for (const QString& id : ids)
        clips.push_back(feedClip(id));
    return FakeResponse::json({ { "clips", clips }, { "next_token", nextToken } });
}

QStringList numbered(int from, int count)
{
    QStringList ids;
    for (int i = from; i < from + count; ++i)
        ids << QStringLiteral("c%1").arg(i);
    return ids;
}

// Fake players registered for as long as it lives.
struct FakePlayers {
    FakeNetworkVideoPlayerPlugin* plugin;

    FakePlayers()
    {
        auto owned = std::make_unique<FakeNetworkVideoPlayerPlugin>();
        plugin = owned.get();
        PluginRegistry::instance().registerPlugin(std::move(owned));
    }
    ~FakePlayers()
    {
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(NetworkVideoPlayerPlugin::kChannel));
    }
};

// The feed's controller against the local server, with players that load at once.
struct FeedBench {
    ResultsFixture r;
    FakePlayers players;
    FakeNetworkVideoPlayerPlugin* plugin = players.plugin;
    ReelsFeedController controller;

    explicit FeedBench(bool active = true)
        : controller(active)
    {
    }

    void load(bool refresh = false)
    {
        const int before = feedRequests();
        controller.loadFeed(refresh);
        QVERIFY(WidgetTest::waitFor([&] { return feedRequests() > before && !controller.isLoading(); }));
    }
    int feedRequests() const { return int(r.f.server.requestsTo(kFeedPath, "GET").size()); }
    QStringList ids() const
    {
        QStringList ids;
        for (const ClipItem& clip : controller.clips())
            ids << clip.clipId;
        return ids;
    }
    QList<RecordedRequest> posts(const QString& action) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : r.f.server.requests()) {
            if (request.method == "POST" && request.path.endsWith(QLatin1Char('/') + action))
                found << request;
        }
        return found;
    }
    QList<int> playing() const
    {
        QList<int> positions;
        for (const int position : controller.playerPositions()) {
            if (controller.player(position)->isPlaying())
                positions << position;
        }
        return positions;
    }
    // Lets the answers on their way arrive and their work run.
    void settle() { QVERIFY(ServerTime::settle()); }
};

} // namespace

class TestReelsFeed : public QObject {
    Q_OBJECT

private slots:
    // An empty first page shows the empty state and ends paging; Refresh asks from the start.
    void emptyFirstPageAndRefresh()
    {
        FeedBench b;
        b.r.f.server.onSequence("GET", kFeedPath, { feedPage({}), feedPage({ "c1", "c2" }, "t2") });
        b.load();
        QVERIFY(b.controller.clips().isEmpty());
        QVERIFY(!b.controller.hasMore());
        b.controller.loadFeed();
        b.settle();
        QCOMPARE(b.feedRequests(), 1);
        b.load(true);
        QCOMPARE(b.ids(), (QStringList { "c1", "c2" }));
        const auto asked = b.r.f.server.requestsTo(kFeedPath, "GET");
        QCOMPARE(asked.last().queryValue("limit"), QStringLiteral("20"));
        QVERIFY(!asked.last().rawQuery.contains("next_token"));
    }

    // An empty token ends paging as an absent one does; clips already held are not added again,
    // though a page's own repeats are kept.
    void pagingAndDuplicates_data()
    {
        QTest::addColumn<QString>("token"); // "-": null
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("token") << "t2" << true;
        QTest::newRow("empty token") << "" << false;
        QTest::newRow("no token") << "-" << false;
    }
    void pagingAndDuplicates()
    {
        QFETCH(QString, token);
        FeedBench b;
        b.r.f.server.onSequence("GET", kFeedPath,
            { feedPage({ "a", "b", "c" }, token == "-" ? Json(nullptr) : Json(token)), feedPage({ "c", "d", "d" }) });
        b.load();
        QTEST(b.controller.hasMore(), "hasMore");
        if (!b.controller.hasMore())
            return;
        b.load();
        QCOMPARE(b.r.f.server.requestsTo(kFeedPath, "GET").last().queryValue("next_token"), QStringLiteral("t2"));
        QCOMPARE(b.ids(), (QStringList { "a", "b", "c", "d", "d" }));
    }

    // The next page is asked for once the clip on screen is among the last three.
    void nextPageTrigger()
    {
        FeedBench b;
        b.r.f.server.on("GET", kFeedPath, feedPage(numbered(0, 10), "t2"));
        b.load();
        b.controller.onPageChanged(6);
        b.settle();
        QCOMPARE(b.feedRequests(), 1);
        b.controller.onPageChanged(7);
        QVERIFY(WidgetTest::waitFor([&] { return b.feedRequests() == 2; }));
    }

    // Players live within two of the clip on screen, one per position, and only the current one
    // plays, and none while the page is hidden.
    void playerWindow()
    {
        FeedBench b;
        b.r.f.server.on("GET", kFeedPath, feedPage(numbered(0, 10)));
        b.load();
        b.settle();
        QCOMPARE(b.controller.playerPositions(), QList<int> { 0 });
        QCOMPARE(b.playing(), QList<int> { 0 });
        const QList<QPair<int, QList<int>>> steps { { 1, { 0, 1, 2 } }, { 2, { 0, 1, 2, 3 } }, { 5, { 3, 4, 5, 6 } },
            { 6, { 4, 5, 6, 7 } }, { 9, { 7, 8, 9 } } };
        for (const auto& [page, alive] : steps) {
            b.controller.onPageChanged(page);
            b.settle();
            QCOMPARE(b.controller.playerPositions(), alive);
            QVERIFY(alive.size() <= 5);
            QCOMPARE(b.playing(), QList<int> { page });
        }
        const int made = b.plugin->created;
        b.controller.onPageChanged(9);
        b.controller.onPageChanged(8);
        b.settle();
        QCOMPARE(b.plugin->created, made);
        b.controller.setActive(false);
        QVERIFY(b.playing().isEmpty());
        b.controller.setActive(true);
        QCOMPARE(b.playing(), QList<int> { 8 });
    }

    // A position whose player is still loading is never given a second one, whatever pages
    // change meanwhile; once loaded, only the current clip plays.
    void onePlayerPerPosition()
    {
        FeedBench b;
        b.plugin->holdLoading = true;
        b.r.f.server.on("GET", kFeedPath, feedPage(numbered(0, 5)));
        b.load();
        b.controller.setActive(false);
        b.controller.setActive(true);
        b.controller.onPageChanged(1);
        b.controller.onPageChanged(0);
        b.controller.onPageChanged(1);
        QCOMPARE(b.plugin->created, 3);
        QCOMPARE(b.controller.playerPositions(), (QList<int> { 0, 1, 2 }));
        QVERIFY(b.playing().isEmpty());
        for (const int position : b.controller.playerPositions())
            static_cast<FakeNetworkVideoPlayer*>(b.controller.player(position))->release();
        QVERIFY(WidgetTest::waitFor([&] { return b.playing() == QList<int> { 1 }; }));
        QVERIFY(b.controller.player(0)->isInitialized() && b.controller.player(2)->isInitialized());
        QCOMPARE(b.plugin->created, 3);
    }

    // A hidden feed prepares nothing; showing it prepares the first clip and records its impression.
    void hiddenFirstPage()
    {
        FeedBench b(false);
        b.r.f.server.on("GET", kFeedPath, feedPage(numbered(0, 3)));
        b.load();
        b.settle();
        QVERIFY(b.controller.playerPositions().isEmpty());
        QVERIFY(b.posts("impression").isEmpty());
        b.controller.setActive(true);
        QVERIFY(WidgetTest::waitFor([&] { return b.posts("impression").size() == 1; }));
        QCOMPARE(b.controller.playerPositions(), QList<int> { 0 });
        QVERIFY(b.controller.viewStartMs());
    }

    // An address that cannot play marks its position unavailable until a refresh.
    void unavailable()
    {
        FeedBench b;
        Json clips = Json::array({ feedClip("a"), feedClip("b") });
        clips[1]["video_url"] = "http://elsewhere.example/b.mp4";
        b.r.f.server.on("GET", kFeedPath, FakeResponse::json({ { "clips", clips } }));
        b.load();
        b.controller.onPageChanged(1);
        b.settle();
        QVERIFY(b.controller.isFailed(1));
        QVERIFY(!b.controller.player(1));
        b.load(true);
        QVERIFY(!b.controller.isFailed(1));
    }

    // Each clip's impression is recorded once between refreshes.
    void impressionsOnce()
    {
        FeedBench b;
        b.r.f.server.on("GET", kFeedPath, feedPage(numbered(0, 3)));
        b.load();
        b.controller.onPageChanged(1);
        b.controller.onPageChanged(0);
        b.controller.onPageChanged(1);
        QVERIFY(WidgetTest::waitFor([&] { return b.posts("impression").size() == 2; }));
        b.settle();
        QCOMPARE(b.posts("impression").size(), 2);
        QCOMPARE(b.posts("impression").first().json().at("impression_id").get<QString>(), QStringLiteral("imp-c0"));
        b.load(true);
        QVERIFY(WidgetTest::waitFor([&] { return b.posts("impression").size() == 3; }));
    }

    // A view counts from 500 ms; its completion rate stays within 0 to 1.
    void views_data()
    {
        QTest::addColumn<qint64>("watchMs");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<double>("rate");
        QTest::newRow("499 ms") << qint64(499) << 10.0 << false << 0.0;
        QTest::newRow("500 ms") << qint64(500) << 10.0 << true << 0.05;
        QTest::newRow("clamped") << qint64(4000) << 2.0 << true << 1.0;
        QTest::newRow("no length") << qint64(4000) << 0.0 << true << 0.0;
    }
    void views()
    {
        QFETCH(qint64, watchMs);
        QFETCH(double, seconds);
        QFETCH(bool, recorded);
        FeedBench b;
        b.r.f.server.on("GET", kFeedPath,
            FakeResponse::json({ { "clips", Json::array({ feedClip("a", "u-a", seconds), feedClip("b") }) } }));
        b.load();
        b.r.f.clock.advance(watchMs);
        b.controller.onPageChanged(1);
        // The impression of the clip moved to arrives as well: once it has, a view would have too.
        QVERIFY(WidgetTest::waitFor([&] { return b.posts("impression").size() == 2; }));
        if (recorded)
            QVERIFY(WidgetTest::waitFor([&] { return b.posts("view").size() == 1; }));
        b.settle();
        QCOMPARE(b.posts("view").size(), recorded ? 1 : 0);
        if (!recorded)
            return;
        const Json body = b.posts("view").first().json();
        QCOMPARE(body.at("watch_ms").get<qint64>(), watchMs);
        QTEST(body.at("completion_rate").get<double>(), "rate");
    }

    // Hiding records the view; after showing again the next page change measures from the same start.
    void viewTimeAcrossHideAndShow()
    {
        FeedBench b;
        b.r.f.server.on("GET", kFeedPath, feedPage(numbered(0, 3)));
        b.load();
        b.r.f.clock.advance(2000);
        b.controller.setActive(false);
        b.r.f.clock.advance(5000);
        b.controller.setActive(true);
        b.r.f.clock.advance(1000);
        b.controller.onPageChanged(1);
        QVERIFY(WidgetTest::waitFor([&] { return b.posts("view").size() == 2; }));
        // The two posts race to the server, so their order is not asserted.
        QList<qint64> watched;
        for (const auto& post : b.posts("view"))
            watched << post.json().at("watch_ms").get<qint64>();
        std::sort(watched.begin(), watched.end());
        QCOMPARE(watched, (QList<qint64> { 2000, 8000 }));
    }

    // A failed like is undone on its own clip, found by id after clips before it were removed.
    void likeRolledBackById()
    {
        FeedBench b;
        b.r.f.server.on("GET", kFeedPath, feedPage({ "a", "b", "c" }));
        QPointer<ResponseWriter> held;
        b.r.f.server.on("POST", "/video/clips/{clipId}/like",
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 500, "application/json"));
        b.load();
        b.controller.toggleLike(2);
        QVERIFY(WidgetTest::waitFor([&] { return held && b.controller.clips().at(2).userLiked; }));
        QCOMPARE(b.controller.clips().at(2).likeCount, 5);
        b.controller.removeClipsAndFixState({ 0 });
        held->write(R"({"error":"nope"})");
        held->finish();
        QVERIFY(WidgetTest::waitFor([&] { return !b.controller.clips().at(1).userLiked; }));
        QCOMPARE(b.ids(), (QStringList { "b", "c" }));
        QCOMPARE(b.controller.clips().at(1).likeCount, 4);
        QCOMPARE(b.controller.clips().at(0).likeCount, 4);
        QVERIFY(!b.controller.clips().at(0).userLiked);
    }

    // Ten clips, on 7, hiding the creator of 2, 5 and 6: seven clips, 6 shows the former 9,
    // whose player moved with it.
    void hideCreator()
    {
        FeedBench b;
        Json clips = Json::array();
        for (int i = 0; i < 10; ++i)
            clips.push_back(feedClip(QStringLiteral("c%1").arg(i), i == 2 || i == 5 || i == 6 ? "u-x" : "u-a"));
        b.r.f.server.on("GET", kFeedPath, FakeResponse::json({ { "clips", clips } }));
        b.r.f.server.on("POST", "/video/clips/{clipId}/hide-creator", FakeResponse::json({ { "success", true } }));
        b.load();
        // Through 8, so the player at 9 (two away from 7) is alive.
        b.controller.onPageChanged(8);
        b.settle();
        b.controller.onPageChanged(7);
        b.settle();
        NetworkVideoPlayer* former9 = b.controller.player(9);
        QVERIFY(former9);
        b.controller.hideCreator(5);
        QVERIFY(WidgetTest::waitFor([&] { return b.controller.clips().size() == 7; }));
        QCOMPARE(b.controller.currentIndex(), 6);
        QCOMPARE(b.controller.clips().at(6).clipId, QStringLiteral("c9"));
        QCOMPARE(b.controller.player(6), former9);
        QCOMPARE(b.controller.playerPositions(), (QList<int> { 4, 5, 6 }));
        QCOMPARE(b.playing(), QList<int> { 6 });
    }

    // Removing the last clip leaves the empty state.
    void removingTheLastClip()
    {
        FeedBench b;
        b.r.f.server.on("GET", kFeedPath, feedPage({ "only" }));
        b.r.f.server.on("POST", "/video/clips/{clipId}/not-interested", FakeResponse::json({ { "success", true } }));
        b.load();
        b.controller.markNotInterested(0);
        QVERIFY(WidgetTest::waitFor([&] { return b.controller.clips().isEmpty(); }));
        QVERIFY(b.controller.playerPositions().isEmpty());
        QCOMPARE(b.controller.currentIndex(), 0);
    }

    // The empty state's Refresh asks for the feed from the start and shows what came.
    void emptyStateRefresh()
    {
        ResultsFixture r;
        FakePlayers players;
        r.f.server.onSequence("GET", kFeedPath, { feedPage({}, "t-ignored"), feedPage({ "a", "b" }) });
        RootNavigator root;
        auto* screen = new ReelsFeedScreen(true);
        root.navigator.push(screen);
        root.navigator.show();
        QVERIFY(WidgetTest::waitFor([&] { return screen->shownState() == "empty"; }));
        QWidget* refresh = WidgetTest::findByText(screen, QStringLiteral("Refresh"));
        QVERIFY(refresh);
        QVERIFY(WidgetTest::findByText(screen, QStringLiteral("No clips yet")));
        WidgetTest::click(refresh);
        QVERIFY(WidgetTest::waitFor([&] { return screen->shownState() == "clips"; }));
        QCOMPARE(screen->currentPage()->index, 0);
        QVERIFY(!r.f.server.requestsTo(kFeedPath, "GET").last().rawQuery.contains("next_token"));
    }

    // Share saves the export address's file under the clip's name; an address the app does not
    // load, a failed answer, a file over the size cap or no answer in time save nothing, and the
    // failure goes to the debug log only.
    void exportClip_data()
    {
        QTest::addColumn<QString>("exported"); // "local": the test server's own file
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("logged"); // the start of the failure's log line
        QTest::newRow("local file") << "local" << 200 << true << "";
        QTest::newRow("plain http elsewhere")
            << "http://cdn.example.com/a.mp4" << 200 << false << "Failed to share clip: ";
        QTest::newRow("export refused") << "local" << 500 << false << "Failed to get export URL: ";
        QTest::newRow("over the size cap") << "huge" << 200 << false << "Failed to share clip: ";
        QTest::newRow("no answer in time") << "silent" << 200 << false << "Failed to share clip: ";
    }
    void exportClip()
    {
        QFETCH(QString, exported);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(QString, logged);
        LogCapture logs;
        ResultsFixture r;
        FakePlayers players;
        r.f.server.on("GET", kFeedPath, feedPage({ "a" }));
        const QByteArray video("not really a video, but bytes all the same");
        r.f.server.on("GET", "/files/a.mp4", FakeResponse::text(video, 200, "video/mp4"));
        r.f.server.on("GET", "/files/huge.mp4", FakeResponse::manual([](ResponseWriter* writer) {
            const QByteArray megabyte(1024 * 1024, 'x');
            for (qint64 sent = 0; sent <= ReelsFeedController::kExportMaxBytes; sent += megabyte.size())
                writer->write(megabyte);
        }));
        r.f.server.on("GET", "/files/silent.mp4", FakeResponse::manual([](ResponseWriter*) {}, 200, "video/mp4"));
        QString address = exported;
        if (exported == "local" || exported == "huge" || exported == "silent")
            address = r.f.server.url("/files/" + (exported == "local" ? QStringLiteral("a") : exported) + ".mp4");
        r.f.server.on(
            "GET", "/video/clips/{clipId}/export-url", FakeResponse::json({ { "export_url", address } }, answer));
        ScaffoldMessenger messenger;
        messenger.resize(400, 700);
        messenger.show();
        auto* screen = new ReelsFeedScreen(true);
        messenger.setChild(screen);
        QVERIFY(WidgetTest::waitFor([&] { return screen->shownState() == "clips"; }));
        QTemporaryDir folder;
        QString suggested;
        screen->setSaveLocationChooser([&](const QString& name) {
            suggested = name;
            return folder.filePath(name);
        });
        screen->shareClip(0);
        if (exported == "silent") {
            QVERIFY(
                WidgetTest::waitFor([&] { return !r.f.server.requestsTo("/files/" + exported + ".mp4").isEmpty(); }));
            r.f.clock.advance(ReelsFeedController::kExportTimeoutMs);
        }
        QVERIFY(WidgetTest::waitFor(
            [&] { return !suggested.isEmpty() || (!logged.isEmpty() && !logs.linesStartingWith(logged).isEmpty()); },
            20'000));
        QCOMPARE(!suggested.isEmpty(), saved);
        QVERIFY(ServerTime::settle());
        QVERIFY(!messenger.currentSnackBar());
        if (exported.startsWith("http://"))
            QVERIFY(r.f.server.requestsTo("/files/a.mp4").isEmpty());
        if (!saved)
            return;
        QCOMPARE(suggested, QStringLiteral("talvio_clip_a.mp4"));
        // Written off the UI thread: it lands a moment later.
        QVERIFY(WidgetTest::waitFor([&] { return QFile::exists(folder.filePath(suggested)); }));
        QFile file(folder.filePath(suggested));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), video);
        QVERIFY(logs.linesStartingWith(QStringLiteral("Failed to")).isEmpty());
    }

    void formatCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1.0K";
        QTest::newRow("1,260,000") << qint64(1'260'000) << "1.3M";
    }
    void formatCount()
    {
        QFETCH(qint64, count);
        QTEST(::formatCount(count), "text");
    }

    // A tap pauses the clip once no second tap can follow; a double tap likes it and leaves it
    // playing.
    void tapPausesDoubleTapOnlyLikes()
    {
        ResultsFixture r;
        FakePlayers players;
        r.f.server.on("GET", kFeedPath, feedPage({ "a", "b" }));
        r.f.server.on("POST", "/video/clips/{clipId}/like", FakeResponse::json({ { "success", true } }));
        RootNavigator root;
        root.navigator.show();
        auto* screen = new ReelsFeedScreen(true);
        root.navigator.push(screen);
        ReelsFeedController& feed = *screen->controller();
        const auto playing = [&] { return feed.player(0) && feed.player(0)->isPlaying(); };
        QVERIFY(WidgetTest::waitFor(playing));
        const QPoint middle(screen->width() / 2, screen->height() / 3);

        QTest::mouseDClick(screen, Qt::LeftButton, {}, middle);
        r.f.clock.advance(ReelsFeedScreen::kDoubleTapMs * 2);
        QVERIFY(WidgetTest::waitFor([&] { return feed.clips().first().userLiked; }));
        QVERIFY(playing());

        QTest::mouseClick(screen, Qt::LeftButton, {}, middle);
        QVERIFY(playing());
        r.f.clock.advance(ReelsFeedScreen::kDoubleTapMs);
        QVERIFY(WidgetTest::waitFor([&] { return !playing(); }));
    }

    // The arrow keys move one clip over 400 ms and are consumed at the ends too.
    void keysAtTheEnds()
    {
        ResultsFixture r;
        FakePlayers players;
        r.f.server.on("GET", kFeedPath, feedPage({ "a", "b" }));
        RootNavigator root;
        auto* screen = new ReelsFeedScreen(true);
        root.navigator.push(screen);
        QVERIFY(WidgetTest::waitFor([&] { return screen->controller()->clips().size() == 2; }));
        const auto press = [&](Qt::Key key) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(screen, &event);
            return event.isAccepted();
        };
        QVERIFY(press(Qt::Key_Up));
        QCOMPARE(screen->controller()->currentIndex(), 0);
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(screen->controller()->currentIndex(), 1);
        QVERIFY(screen->isMoving());
        r.f.clock.advance(ReelsFeedScreen::kPageMoveMs);
        QVERIFY(WidgetTest::waitFor([&] { return !screen->isMoving(); }));
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(screen->controller()->currentIndex(), 1);
        QVERIFY(!screen->isMoving());
        QVERIFY(!press(Qt::Key_Left));
    }

    // A page built active after another widget of the window took the focus (the shell builds
    // the reels page when its tab is clicked) takes the focus itself: the arrow keys reach it.
    void builtActiveTakesTheArrowKeys()
    {
        ResultsFixture r;
        FakePlayers players;
        r.f.server.on("GET", kFeedPath, feedPage({ "a", "b" }));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* tab = new QPushButton(QStringLiteral("Reels"), &window);
        column->addWidget(tab);
        window.resize(400, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        tab->setFocus();
        auto* screen = new ReelsFeedScreen(true);
        column->addWidget(screen, 1);
        QVERIFY(WidgetTest::waitFor([&] { return screen->controller()->clips().size() == 2; }));
        QVERIFY(WidgetTest::waitFor([&] { return QApplication::focusWidget() == screen; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(screen->controller()->currentIndex(), 1);
    }

    // A clip moved away from and back to shows its video again: the page that is let go leaves
    // the view with its player.
    void videoShownAgainAfterMovingBack()
    {
        ResultsFixture r;
        FakePlayers players;
        r.f.server.on("GET", kFeedPath, feedPage({ "a", "b", "c" }));
        RootNavigator root;
        auto* screen = new ReelsFeedScreen(true);
        root.navigator.push(screen);
        ReelsFeedController& feed = *screen->controller();
        const auto shown = [&](int index) {
            NetworkVideoPlayer* player = feed.player(index);
            return player && player->isInitialized() && player->view() && player->view()->isVisibleTo(screen);
        };
        QVERIFY(WidgetTest::waitFor([&] { return shown(0); }));
        for (const int step : { 1, -1 }) {
            QVERIFY(screen->moveBy(step));
            r.f.clock.advance(ReelsFeedScreen::kPageMoveMs);
            QVERIFY(WidgetTest::waitFor([&] { return !screen->isMoving(); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(feed.currentIndex(), 0);
        QVERIFY(shown(0));
    }

    // A page left hidden for the release time lets every player go; shown again, it prepares the
    // clip on screen and its neighbours anew and resumes the current clip where it was, playing.
    // Back sooner, it resumes the players it held. A later page change starts its clip afresh.
    void hiddenPageLetsItsPlayersGo_data()
    {
        QTest::addColumn<qint64>("hiddenMs");
        QTest::addColumn<bool>("released");
        QTest::newRow("back before the release") << ReelsFeedController::kReleaseHiddenMs - 1 << false;
        QTest::newRow("back at the release") << ReelsFeedController::kReleaseHiddenMs << true;
        QTest::newRow("back long after") << ReelsFeedController::kReleaseHiddenMs * 30 << true;
    }
    void hiddenPageLetsItsPlayersGo()
    {
        QFETCH(qint64, hiddenMs);
        QFETCH(bool, released);
        ResultsFixture r;
        FakePlayers players;
        r.f.server.on("GET", kFeedPath, feedPage(numbered(0, 6)));
        RootNavigator root;
        auto* screen = new ReelsFeedScreen(true);
        root.navigator.push(screen);
        ReelsFeedController& feed = *screen->controller();
        const auto shownPlaying = [&](int index) {
            NetworkVideoPlayer* player = feed.player(index);
            return player && player->isInitialized() && player->isPlaying() && player->view()
                && player->view()->isVisibleTo(screen);
        };
        QVERIFY(WidgetTest::waitFor([&] { return shownPlaying(0); }));
        QVERIFY(screen->moveBy(1));
        r.f.clock.advance(ReelsFeedScreen::kPageMoveMs);
        QVERIFY(WidgetTest::waitFor([&] { return !screen->isMoving() && shownPlaying(1); }));
        QCOMPARE(feed.playerPositions(), (QList<int> { 0, 1, 2 }));
        const int made = players.plugin->created;
        // The clip on screen has played 7.3 s when the page is hidden.
        auto* before = static_cast<FakeNetworkVideoPlayer*>(feed.player(1));
        before->playedMs = 7'300;
        const int seeksBefore = before->seeks;

        screen->setActive(false);
        r.f.clock.advance(hiddenMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(feed.playerPositions().isEmpty(), released);
        screen->setActive(true);
        QVERIFY(WidgetTest::waitFor([&] { return shownPlaying(1); }));
        QCOMPARE(feed.playerPositions(), (QList<int> { 0, 1, 2 }));
        QCOMPARE(players.plugin->created, made + (released ? 3 : 0));
        auto* current = static_cast<FakeNetworkVideoPlayer*>(feed.player(1));
        QCOMPARE(current->position(), qint64(7'300));
        // Not sent back to the start on the way.
        QCOMPARE(current->seeks, released ? 0 : seeksBefore);
        QCOMPARE(current->seeksTo, released ? QList<qint64> { 7'300 } : QList<qint64> {});
        // The neighbours start at their beginning.
        QCOMPARE(static_cast<FakeNetworkVideoPlayer*>(feed.player(2))->seeksTo, QList<qint64> {});

        QVERIFY(screen->moveBy(1));
        r.f.clock.advance(ReelsFeedScreen::kPageMoveMs);
        QVERIFY(WidgetTest::waitFor([&] { return !screen->isMoving() && shownPlaying(2); }));
        QVERIFY(screen->moveBy(-1));
        r.f.clock.advance(ReelsFeedScreen::kPageMoveMs);
        QVERIFY(WidgetTest::waitFor([&] { return !screen->isMoving() && shownPlaying(1); }));
        QCOMPARE(static_cast<FakeNetworkVideoPlayer*>(feed.player(1))->position(), qint64(0));
    }
};

TALVIO_TEST_MAIN(TestReelsFeed)
#include "tst_reels_feed.moc"
