#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/platform/plugin_registry.h"
#include "tests/results/results_fixture.h"
#include "tests/support/fake_network_video_player.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QKeyEvent>
#include <QTest>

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

// The feed's controller against the local server, with players that load at once.
struct FeedBench {
    ResultsFixture r;
    FakeNetworkVideoPlayerPlugin* plugin = nullptr;
    ReelsFeedController controller;

    explicit FeedBench(bool active = true)
        : controller(active)
    {
        auto owned = std::make_unique<FakeNetworkVideoPlayerPlugin>();
        plugin = owned.get();
        PluginRegistry::instance().registerPlugin(std::move(owned));
    }
    ~FeedBench()
    {
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(NetworkVideoPlayerPlugin::kChannel));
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
    void settle() { QTest::qWait(30); }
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

    // The arrow keys move one clip over 400 ms and are consumed at the ends too.
    void keysAtTheEnds()
    {
        ResultsFixture r;
        auto owned = std::make_unique<FakeNetworkVideoPlayerPlugin>();
        PluginRegistry::instance().registerPlugin(std::move(owned));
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
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(NetworkVideoPlayerPlugin::kChannel));
    }
};

TALVIO_TEST_MAIN(TestReelsFeed)
#include "tst_reels_feed.moc"
