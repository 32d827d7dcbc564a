/*
 * Drives the matchmaking waiting controller and screen through a search: queue polling, preview,
 * answers, leaving, the idle check, tips, analytics and the hand-over to a room. Most tests build
 * a Search, script the server's answer for a path, move the clock with run or runUntil, then
 * compare the state with the toasts, closes, rooms and requests recorded. An answer has to be
 * scripted before the step that asks for it, or the controller sees the previous one. Replies
 * cross a real local server, so moving the clock does not deliver them; tests settle or wait
 * before they count requests. The last test runs the same path against the fake backend, up to an
 * open video room.
 */
#include "app/config/env_config.h"
#include "app/core/navigation/navigator_route.h"
#include "app/core/session/user_session.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/requeue_notice.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "tests/connect/waiting_search.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QRegularExpression>
#include <QTest>

// Qt Test calls a slot once for each row of the slot with the same name plus _data. Each run
// builds its own Search or fixture, so scripted answers and request counts start afresh.
class TestMatchmakingWaiting : public QObject {
    Q_OBJECT

private slots:
    // ---- the search ----

    void removalByTheBackend_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("toast");
        QTest::newRow("other device") << "replaced_by_other_device"
                                      << "Your search was started on another device";
        QTest::newRow("cancelled") << "cancelled"
                                   << "Your search was cancelled";
        QTest::newRow("timed out") << "timed_out"
                                   << "Your search timed out";
        // This reason has no text of its own: it gets the same fallback toast as the row without a
        // reason.
        QTest::newRow("other reason") << "not_queued"
                                      << "You are no longer in the queue";
        // The null string becomes std::nullopt in the test, so the status is built without a
        // reason rather than with an empty one.
        QTest::newRow("no reason") << QString() << "You are no longer in the queue";
    }

    void removalByTheBackend()
    {
        QFETCH(QString, reason);
        QFETCH(QString, toast);
        Search s;
        s.f.server.on("GET", kQueueStatus,
            FakeResponse::json(
                waitingStatus("NOT_IN_QUEUE", reason.isEmpty() ? std::nullopt : std::optional<QString>(reason))));
        QVERIFY(s.runUntil([&] { return !s.toasts.isEmpty(); }));
        QCOMPARE(s.toasts, QStringList { toast });
        // The toast comes first and the screen closes about 2 s later, leaving time to read it:
        // still open after 1.8 s, closed once by 2.1 s.
        s.run(1800);
        QCOMPARE(s.closes, 0);
        s.run(300);
        QCOMPARE(s.closes, 1);
        // Removed by the backend, not by its own decision: closing still leaves the queue.
        delete std::exchange(s.controller, nullptr);
        QVERIFY(s.f.server.waitForRequests(s.f.server.requestCount() + 1));
        QCOMPARE(s.sent().constLast(), QString("DELETE /video/matchmaking/leave screen_disposed"));
    }

    // A TIMEOUT status is a state of the screen, not a removal: the controller moves to timeout
    // and stays open, unlike NOT_IN_QUEUE, which ends in a close.
    void timeoutStatus()
    {
        Search s;
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("TIMEOUT")));
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::timeout; }));
        QCOMPARE(s.closes, 0);
    }

    void backgroundAndBack_data()
    {
        QTest::addColumn<QString>("statusOnReturn");
        QTest::addColumn<bool>("closes");
        QTest::newRow("still queued") << "WAITING" << false;
        // Leaving the queue while away closes the screen as soon as the answer is in; the test
        // does not run the clock on for it.
        QTest::newRow("stale queue") << "NOT_IN_QUEUE" << true;
    }

    void backgroundAndBack()
    {
        QFETCH(QString, statusOnReturn);
        QFETCH(bool, closes);
        Search s;
        s.run(3000);
        s.controller->didChangeAppLifecycleState(AppLifecycleState::paused);
        // Counted after the pause, so the comparison 10 s later shows that polling stops in the
        // background.
        const int polls = s.count(kQueueStatus);
        s.run(10'000);
        QCOMPARE(s.count(kQueueStatus), polls);

        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus(statusOnReturn.toLatin1().constData())));
        // Resuming has to refresh two things: the wait time, which becomes 3 s before the pause
        // plus 10 s away, 13 in all, and the queue status, with one poll straight away.
        s.controller->didChangeAppLifecycleState(AppLifecycleState::resumed);
        // The time away counts.
        QCOMPARE(s.controller->waitTimeSeconds(), 13);
        QVERIFY(QTest::qWaitFor([&] { return s.count(kQueueStatus) == polls + 1; }));
        // What the screen does follows the answer, not the request.
        QVERIFY(ServerTime::settle());
        QCOMPARE(s.closes, closes ? 1 : 0);
        QCOMPARE(s.controller->isExiting(), closes);

        // A screen that closed by its own decision sends no leave as it goes; one still searching
        // leaves the queue.
        const int before = s.f.server.requestCount();
        delete std::exchange(s.controller, nullptr);
        if (!closes)
            QVERIFY(s.f.server.waitForRequests(before + 1));
        // In the closing case a count of 0 means something only if a leave would have had time to
        // turn up, hence this extra run before counting.
        s.run(500);
        QCOMPARE(s.count(kQueueLeave), closes ? 0 : 1);
    }

    void matchFoundPush_data()
    {
        QTest::addColumn<bool>("previewing");
        QTest::newRow("searching") << false;
        QTest::newRow("previewing a match") << true;
    }

    // A push is only a hint to ask the server: while searching it causes one extra status request,
    // and during a preview none, so the match on show is left alone.
    void matchFoundPush()
    {
        QFETCH(bool, previewing);
        Search s;
        if (previewing)
            s.matchNow();
        const int before = s.count(kQueueStatus);
        EnhancedNotificationService::onMatchFoundPush("room-9", std::nullopt);
        QVERIFY(ServerTime::settle());
        QCOMPARE(s.count(kQueueStatus), before + (previewing ? 0 : 1));
    }

    // ---- leaving ----

    void cancelOrder_data()
    {
        QTest::addColumn<bool>("previewing");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("searching") << false << QStringList { "DELETE /video/matchmaking/leave user_cancelled" };
        // The order of the two requests matters: the match is declined first, then the queue is
        // left.
        QTest::newRow("previewing") << true
                                    << QStringList { "POST /video/matchmaking/respond decline",
                                           "DELETE /video/matchmaking/leave user_cancelled" };
    }

    void cancelOrder()
    {
        QFETCH(bool, previewing);
        QFETCH(QStringList, requests);
        Search s;
        if (previewing)
            s.matchNow();
        // Drops the join and the polls sent so far, so the list compared below starts with the
        // cancel.
        s.f.server.clearRequests();
        // Raised by hand so that the check below can show that cancelling lowers it.
        setVideoChatFlowActive(true);
        TaskTest::waitForTask(s.controller->cancelMatchmaking());
        QVERIFY(ServerTime::settle());
        // Status polls may fall between the two steps; keeping only POST and DELETE lines removes
        // them and preserves the order of the rest.
        const QStringList sent = s.sent().filter(QRegularExpression("^(POST|DELETE)"));
        QCOMPARE(sent, requests);
        QCOMPARE(s.closes, 1);
        QVERIFY(!isVideoChatFlowActive());
        // Closed by its own decision: no second leave.
        delete std::exchange(s.controller, nullptr);
        QVERIFY(ServerTime::settle());
        QCOMPARE(s.count(kQueueLeave), 1);
    }

    void idleCheck_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("no answer: kicked") << false;
        QTest::newRow("I'm here!, then the sixth skip") << true;
    }

    // Every third preview in a row that runs out unanswered raises the idle prompt. Without an
    // answer the controller leaves the queue as idle_kicked and closes; with one, the count of
    // skips starts again.
    void idleCheck()
    {
        QFETCH(bool, answered);
        Search s;
        // Each return to searching finds the queue left and joins again; then a new match comes.
        const auto skipByTimeout = [&s](int skip) {
            s.matchNow(QString("room-%1").arg(skip).toLatin1().constData());
            // On skips 3 and 6 the 20 s countdown runs out into the prompt instead of a new
            // search, so there is no join to wait for; 20.1 s is just past the end.
            if (skip % 3 == 0) {
                s.run(20'100);
                return;
            }
            s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("NOT_IN_QUEUE")));
            // Taken before the countdown ends, so the wait below is met only by a new join and not
            // by the one that began the search.
            const int joins = s.count(kQueueJoin);
            QVERIFY(s.runUntil([&] { return s.count(kQueueJoin) > joins; }, 25'000));
            // Without this the renewed search would be told again that it is not in the queue.
            s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        };
        for (int skip = 1; skip <= 3; ++skip) {
            skipByTimeout(skip);
            QCOMPARE(s.controller->showIdlePrompt(), skip == 3);
        }
        // The prompt appears while the state is still matchPreview; nothing has been left or
        // closed yet.
        QCOMPARE(s.controller->currentState(), MatchmakingState::matchPreview);
        QCOMPARE(s.closes, 0);
        if (!answered) {
            // The prompt has been up for about 0.1 s here. Another 9.6 s makes 9.7 s, with no
            // leave; 0.5 s more makes 10.2 s, past the 10 s allowed for an answer.
            s.run(9600);
            QCOMPARE(s.count(kQueueLeave), 0);
            s.run(500);
            QVERIFY(QTest::qWaitFor([&] { return s.count(kQueueLeave) == 1; }));
            QVERIFY(s.sent().contains("DELETE /video/matchmaking/leave idle_kicked"));
            QCOMPARE(s.closes, 1);
            return;
        }
        // The third skip returned before the lambda put WAITING back, so it is set here, ahead of
        // the return to searching.
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        s.controller->confirmStillHere();
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::searching; }));
        // As long as the whole time allowed for an answer: had confirming not stopped that
        // countdown, the screen would close within this run.
        s.run(10'000);
        QCOMPARE(s.closes, 0);
        // Answering resets the count, so skips 4 and 5 pass without a prompt and the next one
        // comes at 6.
        for (int skip = 4; skip <= 6; ++skip) {
            skipByTimeout(skip);
            QCOMPARE(s.controller->showIdlePrompt(), skip == 6);
        }
    }

    // ---- the preview ----

    void partnerPeepsTwiceAddsFiveSecondsOnce()
    {
        Search s;
        s.f.server.on("GET", kPreview, FakeResponse::json(preview(true)));
        s.matchNow();
        QCOMPARE(s.controller->peepsRemaining(), 0);
        s.run(4000);
        // 4 s gone, 5 s given once although every poll says the partner peeped.
        QCOMPARE(s.controller->countdownRemaining(), 20 - 4 + 5);
        // Proves that the partner's peep was reported more than once; with a single poll the
        // one-time bonus would show nothing.
        QVERIFY(s.count(kPreview) >= 2);
    }

    void acceptAnsweredWithNothing()
    {
        Search s;
        s.matchNow();
        // The accept fails on the server, yet the controller still goes on to wait for the
        // partner, and the time limit of that wait brings it back.
        s.f.server.on("POST", kRespond, FakeResponse::json({ { "error", "down" } }, 500));
        TaskTest::waitForTask(s.controller->acceptMatch());
        QCOMPARE(s.controller->currentState(), MatchmakingState::waitingForPartner);
        // Set before the wait ends, so the search that follows finds itself queued rather than
        // matched.
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        // The wait for the partner lasts 25 s: still waiting at 24.8 s, given up by 25.1 s.
        s.run(24'800);
        QCOMPARE(s.controller->currentState(), MatchmakingState::waitingForPartner);
        s.run(300);
        QCOMPARE(s.toasts, QStringList { "Partner did not respond. Finding another match..." });
        QCOMPARE(s.controller->currentState(), MatchmakingState::searching);
        // Still queued: the search polls again rather than waiting for a push that never comes.
        const int polls = s.count(kQueueStatus);
        s.run(4100);
        QVERIFY(s.count(kQueueStatus) >= polls + 2);
    }

    // ---- the search's companions ----

    void connectivityWatch()
    {
        Search s;
        // What the platform reports; the request core keeps its own view of the network.
        const auto report
            = [&s](QList<ConnectivityResult> results) { emit s.f.connectivity->connectivityChanged(results); };
        // Nothing is watched in the first 3 s.
        report({ ConnectivityResult::none });
        // The report above was sent before the 3 s were over, so it leaves the controller online.
        QVERIFY(s.controller->isOnline());
        s.run(3000);
        report({ ConnectivityResult::none });
        QVERIFY(!s.controller->isOnline());
        // One usable connection in the list is enough: none together with ethernet counts as
        // online.
        report({ ConnectivityResult::none, ConnectivityResult::ethernet });
        QVERIFY(s.controller->isOnline());

        // Lost while previewing: not searching, so still counted online; the same report again
        // once searching is a repeat and changes nothing.
        s.matchNow();
        report({ ConnectivityResult::none });
        QVERIFY(s.controller->isOnline());
        TaskTest::waitForTask(s.controller->skipMatch());
        QCOMPARE(s.controller->currentState(), MatchmakingState::searching);
        report({ ConnectivityResult::none });
        QVERIFY(s.controller->isOnline());
    }

    void searchingTips_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("groupMode");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // For bible_study the text speaks of a study group whatever the group mode; isLocalMode
        // alone changes the wording.
        QTest::newRow("study, local") << "bible_study" << true << true << "Finding a study group near you..."
                                      << "Gathering Believers in your area...";
        QTest::newRow("study") << "bible_study" << false << false << "Finding a study group for you..."
                               << "Gathering Believers together...";
        // For other interests group_mode chooses between the group and the one-to-one wording, and
        // local mode then picks the variant that mentions nearness.
        QTest::newRow("group, local") << "make_friends" << true << true << "Finding a group near you..."
                                      << "Gathering Believers in your area...";
        QTest::newRow("group") << "make_friends" << false << true << "Finding a group for you..."
                               << "Gathering Believers together...";
        QTest::newRow("one to one, local") << "faith" << true << false << "Finding a Believer near you..."
                                           << "Connecting you locally...";
        QTest::newRow("one to one") << "faith" << false << false << "Finding someone to connect with..."
                                    << "Searching the community...";
    }

    void searchingTips()
    {
        QFETCH(QString, intent);
        QFETCH(bool, local);
        QFETCH(bool, groupMode);
        QFETCH(QString, first);
        QFETCH(QString, second);
        ApiTestFixture f;
        Json joined = waitingStatus("WAITING");
        // Group mode is given by the server's answer, not by the controller's parameters, so both
        // the join and the status replies carry it.
        joined["group_mode"] = groupMode;
        f.server.on("POST", kQueueJoin, FakeResponse::json(joined));
        f.server.on("GET", kQueueStatus, FakeResponse::json(joined));
        auto* service = new MatchmakingService;
        // The join is done before the controller exists, so the service already holds a queue
        // entry when the controller starts.
        TaskTest::waitForTask(service->startMatchmaking({ intent }, kWaitingToken));
        MatchmakingWaitingController controller(
            { .token = kWaitingToken, .interests = QStringList { intent }, .isLocalMode = local }, service);
        controller.start();
        QCOMPARE(controller.searchingTips().size(), 4);
        QCOMPARE(controller.currentTip(), first);
        // The tip changes at 4 s exactly: 3900 ms still shows the first, and 100 ms more shows the
        // second.
        f.clock.advance(3900);
        QCOMPARE(controller.currentTip(), first);
        f.clock.advance(100);
        QCOMPARE(controller.currentTip(), second);
        // Four tips, one every 4 s: back to the first.
        f.clock.advance(12'000);
        QCOMPARE(controller.currentTip(), first);
    }

    void subscriptionLookUp_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("lookUps");
        QTest::newRow("signed in") << "user-7" << 1;
        QTest::newRow("no user id") << QString() << 0;
    }

    void subscriptionLookUp()
    {
        QFETCH(QString, userId);
        QFETCH(int, lookUps);
        ApiTestFixture f;
        f.server.on("GET", "/checkSubscription", FakeResponse::json({ { "active", true }, { "plan_type", "pro" } }));
        // Saved before the controller starts, since the look-up depends on the session having a
        // user id; the empty row skips this and expects no request.
        if (!userId.isEmpty())
            UserSession::instance().saveUserId(userId);
        // Mock mode with no service: the subscription look-up is sent even when the search itself
        // is not real.
        MatchmakingWaitingController controller(
            { .token = FakeAuthClient::idTokenExpiringIn(600), .isMockMode = true }, nullptr);
        controller.start();
        QVERIFY(ServerTime::settle());
        const auto lookUpsSent = f.server.requestsTo("/checkSubscription");
        QCOMPARE(int(lookUpsSent.size()), lookUps);
        if (lookUps)
            QCOMPARE(lookUpsSent.first().queryValue("user_id"), userId);
    }

    void requeueNotice_data()
    {
        QTest::addColumn<bool>("tapBarrier");
        QTest::newRow("closes itself after 3 s") << false;
        QTest::newRow("a tap on the barrier closes it") << true;
    }

    // The notice is a popup route over the waiting screen. Either way of closing it must remove
    // only the popup and leave the screen on top.
    void requeueNotice()
    {
        QFETCH(bool, tapBarrier);
        ApiTestFixture f;
        RootNavigator root;
        auto* screen = new MatchmakingWaitingScreen({ .token = kWaitingToken,
            .interests = QStringList { "faith" },
            .isMockMode = true,
            .showRequeueMessage = true });
        root.navigator.push(screen);
        root.navigator.show();
        // After the first frame.
        QVERIFY(QTest::qWaitFor([&] { return screen->requeueNotice() != nullptr; }, 2000));
        RequeueNotice* notice = screen->requeueNotice();
        QCOMPARE(root.navigator.topRoute()->widget(), notice);
        QVERIFY(root.navigator.topRoute()->isPopup());
        QCOMPARE(root.navigator.topRoute()->host()->accessibleName(), QStringLiteral("Dismiss"));
        // The entrance animation has finished by 400 ms; those 400 ms also count towards the 3 s
        // the notice stays.
        f.clock.advance(400);
        QVERIFY(qAbs(notice->entrance() - 1.0) < 1e-3);
        QPointer<RequeueNotice> shown(notice);
        if (tapBarrier) {
            // The point is in the corner of the host, outside the notice, so the click lands on
            // the barrier.
            QTest::mouseClick(root.navigator.topRoute()->host(), Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(QTest::qWaitFor([&] { return !shown; }, 2000));
        } else {
            // 400 + 2500 = 2900 ms, still shown; the next 100 ms reach 3000 and close it.
            f.clock.advance(2500);
            QVERIFY(shown);
            f.clock.advance(100);
            // The QPointer turns null only when the widget is destroyed, which may need the event
            // loop, hence a real wait rather than another clock step.
            QVERIFY(QTest::qWaitFor([&] { return !shown; }, 2000));
        }
        QCOMPARE(root.navigator.currentScreen(), screen);
        QCOMPARE(root.navigator.topRoute()->widget(), screen);
    }

    void mockSearchSendsNothing()
    {
        Search s({ .isMockMode = true }, false);
        const QList<TrackedEvents::Event> started = s.f.events.take("matchmaking_started");
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().properties.value("mock_mode").toBool(), true);
        // 3 to 5 s after the start, a canned partner without a room.
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::matchPreview; }, 5100));
        QVERIFY(!s.controller->matchData().value("roomId").isValid());
        QVERIFY(!s.controller->matchData().value("name").toString().isEmpty());
        TaskTest::waitForTask(s.controller->skipMatch());
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::matchPreview; }, 5100));
        TaskTest::waitForTask(s.controller->acceptMatch());
        QCOMPARE(s.controller->currentState(), MatchmakingState::matchFound);
        // A mock match ends in the mock room count instead of opening a room.
        QVERIFY(s.runUntil([&] { return s.mockRooms == 1; }, 3000));
        // Holds for the whole run: start, skip, second search and accept, without one HTTP
        // request.
        QCOMPARE(s.f.server.requestCount(), 0);
    }

    void roomlessMatchSearchesAgain()
    {
        Search s;
        // Matched, but the room id is empty.
        Json roomless = matched();
        roomless["room_id"] = "";
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(roomless));
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::matchPreview; }));
        // Replaced before accepting, or the search that follows would be given the same roomless
        // match again.
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        TaskTest::waitForTask(s.controller->acceptMatch());
        // Accepting still passes through matchFound; only when the room should open does the
        // missing id send the controller back to searching.
        QCOMPARE(s.controller->currentState(), MatchmakingState::matchFound);
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::searching; }, 3000));
        QCOMPARE(s.toasts, QStringList { "Couldn't open this match. Finding another match..." });
        QVERIFY(s.rooms.isEmpty());
        // Nothing to accept or decline without a room.
        QCOMPARE(s.count(kRespond), 0);
    }

    void analyticsOfAMatch()
    {
        Search s;
        // Taking the events also removes them, so each later batch holds only what was tracked
        // since.
        QList<TrackedEvents::Event> events = s.f.events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList { "matchmaking_started" });
        QCOMPARE(events.first().properties.value("interests").toStringList(), QStringList { "faith" });
        QCOMPARE(events.first().properties.value("mock_mode").toBool(), false);

        s.run(4000);
        s.matchNow();
        s.run(20'100);
        // The skip is tracked once the decline's reply is back from the local server: that reply
        // takes real time however fast the clock moved, so it is awaited with the clock standing.
        events = s.f.events.take();
        QVERIFY(QTest::qWaitFor([&] { return (events += s.f.events.take()).size() >= 3; }, 10'000));
        // A preview that runs out gives two events after match_found: the automatic skip first,
        // then the skip itself once the decline has been answered.
        QCOMPARE(TrackedEvents::names(events), (QStringList { "match_found", "match_auto_skipped", "match_skipped" }));
        // A lower bound, because the search ran 4 s before the match and finding it may add more.
        QVERIFY(events[0].properties.value("wait_time_seconds").toInt() >= 4);
        QCOMPARE(events[0].properties.value("mock_mode").toBool(), false);
        QCOMPARE(events[0].properties.value("is_party").toBool(), false);
        QCOMPARE(events[1].properties.value("consecutive_skips").toInt(), 1);
        QCOMPARE(events[2].properties.value("was_auto_skip").toBool(), false);

        s.matchNow("room-2");
        s.run(3000);
        // Both sides have accepted in this one reply, so the room opens without a wait for the
        // partner.
        s.f.server.on("POST", kRespond, FakeResponse::json({ { "status", "both_accepted" } }));
        TaskTest::waitForTask(s.controller->acceptMatch());
        QVERIFY(s.runUntil([&] { return !s.rooms.isEmpty(); }, 3000));
        events = s.f.events.take();
        QCOMPARE(
            TrackedEvents::names(events), (QStringList { "match_found", "match_accepted", "video_room_navigate" }));
        // 20 s of countdown less the 3 s that ran before accepting.
        QCOMPARE(events[1].properties.value("countdown_remaining").toInt(), 17);
        const QVariantMap navigate = events[2].properties;
        QCOMPARE(navigate.value("platform").toString(), QString("macOS"));
        QCOMPARE(navigate.value("had_peep").toBool(), false);
        QCOMPARE(navigate.value("preconnected_handoff_eligible").toBool(), false);
        QCOMPARE(navigate.value("room_id").toString(), QString("room-2"));
        // Only the key is checked, since its value is a measured time.
        QVERIFY(navigate.contains("peep_to_room_handoff_ms"));
    }

    // ---- end to end against the fake backend ----

    void searchPreviewAcceptOpensTheRoom()
    {
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        // Must come before the first request, so that the join and every poll go to the fake
        // backend.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        RootNavigator root;
        auto* service = new MatchmakingService;
        QCOMPARE(TaskTest::waitForTask(service->startMatchmaking({ "faith" }, token)), MatchmakingJoinResult::success);
        auto* screen = new MatchmakingWaitingScreen({ .token = token, .interests = QStringList { "faith" } }, service);
        root.navigator.push(screen);
        root.navigator.show();
        MatchmakingWaitingController& logic = screen->controller();
        // Watches for the screen's destruction. The logic reference points into the screen, so it
        // must not be used once this pointer is null.
        QPointer<MatchmakingWaitingScreen> alive(screen);

        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return logic.currentState() == MatchmakingState::matchPreview; }, 10'000));
        QCOMPARE(logic.matchData().value("name").toString(), QString("Maya"));
        // A skip brings a new partner.
        TaskTest::waitForTask(logic.skipMatch());
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return logic.currentState() == MatchmakingState::matchPreview; }, 10'000));
        QCOMPARE(logic.matchData().value("name").toString(), QString("Jonah"));

        TaskTest::waitForTask(logic.acceptMatch());
        QCOMPARE(logic.currentState(), MatchmakingState::matchFound);
        // The hand-over destroys the waiting screen, so its disappearance is the sign that the
        // room has taken its place.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return !alive; }, 3000));
        auto* room = dynamic_cast<DesktopVideoRoomScreen*>(root.navigator.currentScreen());
        QVERIFY(room);
        QCOMPARE(room->partnerName, std::optional<QString>("Jonah"));
        QCOMPARE(room->matchedUserId, std::optional<QString>("partner-jonah"));
        QVERIFY(isVideoChatFlowActive());
        root.navigator.pop();
        // Leaving the room lowers the flag, but not necessarily within pop() itself, so it is
        // awaited.
        QVERIFY(QTest::qWaitFor([] { return !isVideoChatFlowActive(); }, 2000));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
TALVIO_TEST_MAIN(TestMatchmakingWaiting)
#include "tst_matchmaking_waiting.moc"
