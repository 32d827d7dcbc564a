/*
 * Plays a call in the desktop room rig against a fake server, ends it and then calls
 * findSomeoneNew on the controller of the results page. The rows vary whether the room was opened
 * with a search and which friend request status the server reports. The order matters: the page
 * must have its answers and the earlier events must be taken before the tap, so that the last
 * comparisons see just what the tap caused.
 */
#include "app/features/results/video_call_results_controller.h"
#include "app/features/results/video_call_results_screen.h"
#include "tests/call/desktop_room_rig.h"
#include "tests/support/test_registration.h"

#include <QTest>

// "Find Someone New" after a call tracks the tap and closes the page with "find_new": the user
// lands on the screen beneath it, and no search is started from here, whatever search found the
// match.
class TestFindSomeoneNew : public QObject {
    Q_OBJECT

private slots:
    void findSomeoneNew_data()
    {
        QTest::addColumn<bool>("fromASearch");
        // Raw JSON text that is spliced into the response body, so a string brings its own quotes:
        // the rows give {"status":null} or {"status":"pending"}.
        QTest::addColumn<QByteArray>("requestStatus");
        QTest::addColumn<bool>("sentFriendRequest");
        QTest::newRow("a call found by a search") << true << QByteArray("null") << false;
        QTest::newRow("a friend request already sent") << true << QByteArray(R"("pending")") << true;
        QTest::newRow("a call without a search") << false << QByteArray("null") << false;
    }

    void findSomeoneNew()
    {
        QFETCH(bool, fromASearch);
        QFETCH(QByteArray, requestStatus);
        QFETCH(bool, sentFriendRequest);
        std::optional<MatchmakingSearch> search;
        if (fromASearch)
            search = MatchmakingSearch { .interests = { QStringLiteral("make_friends") }, .options = {} };
        DesktopRoomRig rig(QStringLiteral("partner-maya"), search);
        FakeHttpServer& server = rig.api.server;
        server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"transcribing"})"));
        server.on("GET", "/friend-request/status/{userId}",
            FakeResponse::rawJson(QByteArray(R"({"status":)") + requestStatus + "}"));
        server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        server.on("POST", "/video/matchmaking/join", FakeResponse::json({ { "status", "WAITING" } }));
        QVERIFY(rig.join());
        // 95 seconds are 1 min 35 s, which is what puts the call in the "1m_5m" bucket expected
        // below.
        rig.runFor(95'000);
        rig.room().endCall(SessionEndReason::completed);
        QVERIFY(rig.runUntil([&] { return rig.top<VideoCallResultsScreen>() != nullptr; }));
        auto* controller = rig.top<VideoCallResultsScreen>()->findChild<VideoCallResultsController*>();
        QVERIFY(controller);
        // Two rows expect friendRequestSent() to be false, and false could also mean that no
        // answer has come yet. Waiting for the request first keeps the next check from passing
        // before the page has even asked.
        QVERIFY(rig.runUntil([&] {
            return !server.requestsTo(QStringLiteral("/friend-request/status/partner-maya"), "GET").isEmpty();
        }));
        QVERIFY(rig.runUntil([&] { return controller->friendRequestSent() == sentFriendRequest; }));
        // The page's answers are in before its events are read.
        QVERIFY(ServerTime::settle());
        rig.api.events.take();

        controller->findSomeoneNew();
        QVERIFY(rig.runUntil([&] { return rig.root.navigator.depth() == 2; }));
        // A second screen change or a late search would need time to show, so the depth and the
        // requests are checked after three more seconds.
        rig.runFor(3000);
        QCOMPARE(rig.root.navigator.depth(), 2);
        // The screen the room was opened over.
        auto* beneath = rig.top<QLabel>();
        QVERIFY(beneath);
        QCOMPARE(beneath->text(), QStringLiteral("between"));
        const auto events = rig.api.events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList { "find_new_tapped" });
        // The name comparison above returns from the test when it fails, so first() is reached
        // with exactly one event in the list.
        QCOMPARE(events.first().properties,
            (QVariantMap { { "session_id", "room-42" }, { "duration_bucket", "1m_5m" }, { "end_reason", "completed" },
                { "sent_friend_request", sentFriendRequest } }));
        // Nothing is queued from the results page.
        QVERIFY(server.requestsTo(QStringLiteral("/video/matchmaking/join")).isEmpty());
        QVERIFY(server.requestsTo(QStringLiteral("/video/matchmaking/status"), "GET").isEmpty());
    }
};

TALVIO_TEST_MAIN(TestFindSomeoneNew)
#include "tst_find_someone_new.moc"
