#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/results/video_call_results_controller.h"
#include "app/features/results/video_call_results_screen.h"
#include "tests/results/results_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"

#include <QPointer>
#include <QTest>

// "Find Someone New" after a call starts the search that found the match again, on a waiting
// screen in the results' place; without that search, or when the queue refuses, the page closes
// with "find_new" onto the screen the search was started from.
class TestFindSomeoneNew : public QObject {
    Q_OBJECT

private slots:
    void findSomeoneNew_data()
    {
        QTest::addColumn<bool>("withSearch");
        QTest::addColumn<bool>("queueJoins");
        QTest::newRow("the same search again") << true << true;
        QTest::newRow("the queue refuses") << true << false;
        QTest::newRow("no search known") << false << true;
    }

    void findSomeoneNew()
    {
        QFETCH(bool, withSearch);
        QFETCH(bool, queueJoins);
        ResultsFixture r;
        r.f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"transcribing"})"));
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", nullptr } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        r.f.server.on("GET", "/video/matchmaking/status", FakeResponse::json({ { "status", "WAITING" } }));
        r.f.server.on("POST", "/video/matchmaking/join",
            queueJoins ? FakeResponse::json({ { "status", "WAITING" }, { "queue_session_id", "queue-9" } })
                       : FakeResponse::json({ { "error", "down" } }, 500));
        VideoSessionResult result;
        result.roomId = result.sessionId = QStringLiteral("room-1");
        result.durationMs = 95'000;
        if (withSearch) {
            MatchmakingJoinOptions options;
            options.preferredAgeMin = 25;
            options.preferredAgeMax = 40;
            result.search = MatchmakingSearch { .interests = { QStringLiteral("make_friends") }, .options = options };
        }
        RootNavigator root;
        QPointer<VideoCallResultsScreen> screen = new VideoCallResultsScreen(result);
        root.navigator.push(screen);
        root.navigator.show();
        auto* controller = screen->findChild<VideoCallResultsController*>();
        QVERIFY(controller);
        controller->findSomeoneNew();
        // A second tap while the queue is joined changes nothing.
        controller->findSomeoneNew();
        QVERIFY(r.runUntil([&] { return !screen; }));

        const QList<RecordedRequest> joins = r.f.server.requestsTo(QStringLiteral("/video/matchmaking/join"));
        QCOMPARE(joins.size(), withSearch ? 1 : 0);
        auto* waiting = qobject_cast<MatchmakingWaitingScreen*>(root.navigator.currentScreen());
        if (withSearch && queueJoins) {
            const Json join = joins.first().json();
            QVERIFY(join["interests"] == Json::array({ "make_friends" }));
            QVERIFY(join["intent"] == "make_friends");
            QVERIFY(join["preferred_age_min"] == 25 && join["preferred_age_max"] == 40);
            QVERIFY(waiting);
            QCOMPARE(root.navigator.depth(), 2);
            QCOMPARE(waiting->controller().options().interests, std::optional(QStringList { "make_friends" }));
            QVERIFY(!waiting->controller().options().showRequeueMessage);
            return;
        }
        QVERIFY(!waiting);
        QCOMPARE(root.top(), QStringLiteral("home"));
        // A search the queue refused is not left behind in it.
        QCOMPARE(r.f.server.requestsTo(QStringLiteral("/video/matchmaking/leave")).size(), 0);
    }
};

TALVIO_TEST_MAIN(TestFindSomeoneNew)
#include "tst_find_someone_new.moc"
