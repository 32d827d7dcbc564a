/*
 * Drives searches for a partner through joins, previews, answers, time-outs and exits, and checks
 * which requests reach the queue. The first test runs the real waiting screen and its service
 * against a fake backend, held together by QueueRig. The later ones use Search, whose server
 * answers can be replaced or held back, so that the order of requests becomes visible. Countdowns
 * and polls pass on a virtual clock, while the arrival of a held request is awaited in the running
 * event loop. A search must be under way before a test acts on it, and further time is run before
 * counting requests that must not be sent twice.
 */
#include "app/config/env_config.h"
#include "app/core/async/exit_guard.h"
#include "app/core/navigation/navigator_route.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/services/connect/matchmaking_service.h"
#include "packages/core/clock/clock.h"
#include "tests/connect/waiting_search.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/matchmaking_area.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// A signed-in user searching against the fake backend's queue, on a waiting screen of the app's
// navigator.
struct QueueRig {
    // Members are destroyed in reverse order, so the navigator goes before the backend and the
    // fixture that holds the virtual clock. The destructor body deletes the screen ahead of them
    // all, while the backend can still take the requests of its exit.
    ApiTestFixture f;
    FakeBackend backend;
    QString token;
    QString userId;
    RootNavigator root;
    // The navigator may delete the screen during a test. The pointer then turns null, which is how
    // gone() sees the exit and why the destructor can delete it in either case.
    QPointer<MatchmakingWaitingScreen> screen;

    QueueRig()
    {
        backend.listen();
        // The override is static and outlives this rig, so it is set before open() makes a service
        // and reset in the destructor. Left in place, it would point later tests at a backend that
        // is gone.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        token = backend.area<CognitoArea>().signInIdToken(email);
        userId = backend.area<CognitoArea>().accountState(email)->userId;
    }
    ~QueueRig()
    {
        delete screen;
        EnvConfig::setApiBaseUrlOverride({});
    }

    MatchmakingArea& queue() { return backend.area<MatchmakingArea>(); }
    // Goes through the screen, so a caller must know that the screen still exists. Waits that may
    // outlive it test the pointer first, as previewing() does.
    MatchmakingWaitingController& logic() { return screen->controller(); }
    // Includes the join made by open(): a search that returned to the queue twice counts 3.
    int joins() { return queue().count(QStringLiteral("join"), userId); }
    int leaves() { return queue().count(QStringLiteral("leave"), userId); }
    QStringList responses() { return queue().responses(userId); }

    // Joins the queue and opens the waiting screen on it, in navigator (the root one when none).
    // Nothing is shown: minutes of virtual time would otherwise paint every animation frame.
    bool open(Navigator* navigator = nullptr)
    {
        // The join comes first and the screen is built around the same service, already in the
        // queue. A failed join returns false before any screen is pushed.
        auto* service = new MatchmakingService;
        if (TaskTest::waitForTask(service->startMatchmaking({ "faith" }, token)) != MatchmakingJoinResult::success)
            return false;
        screen = new MatchmakingWaitingScreen({ .token = token, .interests = QStringList { "faith" } }, service);
        navigator = navigator ? navigator : &root.navigator;
        navigator->push(screen);
        screen->controller().start();
        // True once the first status request has arrived, so the tests act on a search that is
        // already polling. The limit is 5 s of virtual time.
        return ServerTime::runUntil(
            f.clock, [this] { return statusAsked(); }, 5000);
    }
    bool statusAsked() { return !backend.server().requestsTo(QStringLiteral("/video/matchmaking/status")).isEmpty(); }
    // The limit counts milliseconds of the fixture's clock, so the default is 30 s in the life of
    // the search, not of the test run.
    bool until(const std::function<bool()>& predicate, qint64 maxMs = 30'000)
    {
        return ServerTime::runUntil(f.clock, predicate, maxMs);
    }
    bool previewing() { return screen && logic().currentState() == MatchmakingState::matchPreview; }
    // Lets the preview's countdown run out (the partner's peep may have added to it).
    bool runOut()
    {
        // Two endings count: the controller leaves the preview, or the idle prompt comes up, as it
        // does at the third run-out in a row. A wait for the state alone could miss a prompt that
        // shows while the preview state still holds.
        return until([this] { return !previewing() || logic().showIdlePrompt(); });
    }
    // The screen has gone, and the queue has heard all it will.
    bool gone()
    {
        // The two waits are separate because the leave travels to the server on its own and may
        // arrive after the screen has been deleted.
        return until([this] { return !screen; }) && until([this] { return leaves() > 0; }, 5000);
    }
};

} // namespace

// Every way out of a search leaves the queue exactly once, whatever was under way, and each tap
// sends one answer; a return to searching keeps the screen searching.
class TestSearchLifecycle : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The guard is one instance
    // for the whole program, so it is drained here before the window row relies on a drain of its
    // own.
    void init() { ExitGuard::instance().drain(0); }

    // Each row names a way out and what the queue must have recorded by the end: the answers in
    // order, the joins with that of open() included, and the reason given in the leave. In the
    // idle row three previews end in three declines; the first two lead to a new join and the
    // third to the prompt, so the joins are 1 + 2 = 3.
    void waysOutLeaveOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("responses");
        QTest::addColumn<int>("joins");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cancel while searching") << "cancel" << QStringList() << 1 << "user_cancelled";
        QTest::newRow("Escape while searching") << "escape" << QStringList() << 1 << "user_cancelled";
        QTest::newRow("cancel during the preview")
            << "cancel preview" << QStringList { "decline" } << 1 << "user_cancelled";
        QTest::newRow("Escape while waiting for a peep's answer")
            << "escape peeping" << QStringList { "peep", "decline" } << 1 << "user_cancelled";
        // Go Back gives no cancel, so the leave carries the reason of a screen being disposed, as
        // it does when the screen is replaced, its window closes or the room opens.
        QTest::newRow("time-out, Go Back") << "time-out" << QStringList() << 1 << "screen_disposed";
        QTest::newRow("time-out, Try Again, then cancel") << "retry" << QStringList() << 2 << "user_cancelled";
        QTest::newRow("three previews run out: the idle kick")
            << "idle" << QStringList { "decline", "decline", "decline" } << 3 << "idle_kicked";
        QTest::newRow("a preview runs out, then cancel")
            << "runs out" << QStringList { "decline" } << 2 << "user_cancelled";
        QTest::newRow("Skip, then cancel") << "skip" << QStringList { "decline" } << 2 << "user_cancelled";
        QTest::newRow("replaced by another screen") << "replaced" << QStringList() << 1 << "screen_disposed";
        QTest::newRow("the window closes") << "window" << QStringList() << 1 << "screen_disposed";
        QTest::newRow("accepted: the room opens") << "accept" << QStringList { "accept" } << 1 << "screen_disposed";
    }

    void waysOutLeaveOnce()
    {
        QFETCH(QString, way);
        QueueRig rig;
        QWidget* window = nullptr;
        if (way == QLatin1String("window")) {
            window = new QWidget;
            // The navigator below is a child of this window, so deleting the window on close also
            // takes down the navigator and the waiting screen in it.
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->resize(400, 700);
            auto* navigator = new Navigator(window);
            navigator->resize(400, 700);
            QVERIFY(rig.open(navigator));
        } else {
            QVERIFY(rig.open());
        }

        const auto cancel = [&] { TaskTest::waitForTask(rig.logic().cancelMatchmaking()); };
        const auto escape = [&] {
            // Sent straight to the screen, because no window is shown that could have the focus
            // and pass a key press on.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(rig.screen, &press);
        };
        // Needs both the join count and the state: the controller is back in searching as soon as
        // a preview is skipped, before the new join has gone out. The screen pointer is tested
        // before logic() uses it.
        const auto searchingAgain = [&](int joins) {
            return rig.until([&] {
                return rig.joins() == joins && rig.screen && rig.logic().currentState() == MatchmakingState::searching;
            });
        };
        if (way == QLatin1String("cancel")) {
            cancel();
        } else if (way == QLatin1String("escape")) {
            escape();
        } else if (way == QLatin1String("cancel preview")) {
            QVERIFY(rig.until([&] { return rig.previewing(); }));
            cancel();
        } else if (way == QLatin1String("escape peeping")) {
            QVERIFY(rig.until([&] { return rig.previewing(); }));
            // Puts an answer on record before Escape is pressed, which is why this row expects a
            // decline after the peep and not a decline alone.
            TaskTest::waitForTask(rig.logic().peepMatch());
            QCOMPARE(rig.logic().currentState(), MatchmakingState::waitingForPartner);
            escape();
        } else if (way == QLatin1String("time-out") || way == QLatin1String("retry")) {
            // Tells the fake queue alone. The controller has to learn of the time-out from its own
            // polling, hence the wait that follows.
            rig.queue().timeOut(rig.userId);
            QVERIFY(rig.until([&] { return rig.logic().currentState() == MatchmakingState::timeout; }));
            if (way == QLatin1String("retry")) {
                rig.logic().retry(true);
                QVERIFY(searchingAgain(2));
                // Runs the new search for 5 s more, so that anything left over from the timed-out
                // one has the time to close the screen, which must still be there.
                QVERIFY(ServerTime::run(rig.f.clock, 5000));
                QVERIFY(rig.screen);
                cancel();
            } else {
                rig.logic().goBack();
            }
        } else if (way == QLatin1String("idle")) {
            // The first two rounds must return to the queue, with 2 and then 3 joins in all. The
            // third has no return to wait for, since the idle prompt stops the search there.
            for (int skip = 1; skip <= 3; ++skip) {
                QVERIFY(rig.until([&] { return rig.previewing(); }));
                QVERIFY(rig.runOut());
                if (skip < 3)
                    QVERIFY(searchingAgain(skip + 1));
            }
            QVERIFY(rig.logic().showIdlePrompt());
            // Jumps over the whole idle delay with the prompt left unanswered; gone() below then
            // waits for the kick to close the screen and send the leave.
            rig.f.clock.advance(MatchmakingWaitingController::kIdleKickMs);
        } else if (way == QLatin1String("runs out") || way == QLatin1String("skip")) {
            QVERIFY(rig.until([&] { return rig.previewing(); }));
            if (way == QLatin1String("skip"))
                rig.logic().skipMatch();
            else
                QVERIFY(rig.runOut());
            QVERIFY(searchingAgain(2));
            // The app loses and regains the focus while it searches again: the screen stays.
            rig.logic().didChangeAppLifecycleState(AppLifecycleState::inactive);
            rig.logic().didChangeAppLifecycleState(AppLifecycleState::resumed);
            // An unchanged screen right after the focus returns would prove little. One more
            // status request has to go out, and the screen and the place in the queue must outlast
            // it.
            const int polls = int(rig.backend.server().requestsTo(QStringLiteral("/video/matchmaking/status")).size());
            QVERIFY(rig.until([&] {
                return rig.backend.server().requestsTo(QStringLiteral("/video/matchmaking/status")).size() > polls;
            }));
            QVERIFY(rig.screen);
            QVERIFY(rig.queue().holds(rig.userId));
            cancel();
        } else if (way == QLatin1String("replaced")) {
            // The predicate stops the removal at the navigator's first route, so the waiting
            // screen above it is removed without a call to its controller.
            rig.root.navigator.pushAndRemoveUntil(new QLabel(QStringLiteral("elsewhere")),
                [&](const NavigatorRoute& route) { return rig.root.navigator.isFirst(route); });
        } else if (way == QLatin1String("window")) {
            window->close();
            // What the program does once its event loop has returned; should the leave never be
            // answered, the drain's time runs out.
            QObject failsafe;
            // The timer counts real time, and its jump of the virtual clock ends a drain that
            // would otherwise go on waiting. As the timer's context object, failsafe cancels it on
            // leaving this block, so the lambda cannot run after rig, which it holds by reference,
            // has gone.
            QTimer::singleShot(5000, &failsafe, [&] { rig.f.clock.advance(ExitGuard::kDrainMs); });
            QVERIFY(ExitGuard::instance().drain());
            QVERIFY(!rig.screen);
        } else if (way == QLatin1String("accept")) {
            QVERIFY(rig.until([&] { return rig.previewing(); }));
            // The accept alone is not yet the way out: the test goes on until the room has become
            // the current screen, and the leave is expected from the disposal of the waiting
            // screen.
            TaskTest::waitForTask(rig.logic().acceptMatch());
            QVERIFY(
                rig.until([&] { return dynamic_cast<DesktopVideoRoomScreen*>(rig.root.navigator.currentScreen()); }));
        }

        QVERIFY(rig.gone());
        // Late answers and polls have their chance to send anything more.
        QVERIFY(ServerTime::run(rig.f.clock, 10'000));
        QCOMPARE(rig.leaves(), 1);
        // Takes the queue's newest record for the leave, which holds only as long as nothing is
        // recorded after it.
        const Json leave = rig.queue().recorded().constLast().body;
        QTEST(FakeRoutes::text(leave, "reason"), "reason");
        QTEST(rig.responses(), "responses");
        QTEST(rig.joins(), "joins");
        QVERIFY(!rig.queue().holds(rig.userId));
    }

    // A leave never overtakes a join still under way: it goes once the join is answered.
    void aLeaveWaitsForTheJoin()
    {
        Search s;
        // Retrying after a time-out is how this test gets a join that it can hold: the search must
        // first reach the timeout state, and only then is the join's answer replaced.
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("TIMEOUT")));
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::timeout; }));
        QPointer<ResponseWriter> held;
        // The handler stores the writer and sends nothing, so the join stays under way until the
        // test writes to it and finishes it.
        s.f.server.on("POST", kQueueJoin,
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        s.controller->retry(true);
        QVERIFY(QTest::qWaitFor([&] { return held != nullptr; }));
        // Starts the cancel and leaves it running. Waiting for it here would never end, because it
        // depends on the join that is answered further down.
        TaskTest::Running<void> cancelling(s.controller->cancelMatchmaking());
        s.run(1000);
        QCOMPARE(s.count(kQueueLeave), 0);
        QVERIFY(!cancelling.done());

        held->write(QByteArray::fromStdString(waitingStatus("WAITING").dump()));
        held->finish();
        QTRY_VERIFY(cancelling.done());
        QCOMPARE(s.count(kQueueLeave), 1);
        const QStringList sent = s.sent();
        QVERIFY(sent.indexOf("POST /video/matchmaking/join") < sent.indexOf(QRegularExpression("^DELETE .*")));
        // The leave names the queue session the join opened.
        QCOMPARE(FakeRoutes::text(s.f.server.requestsTo(kQueueLeave).constFirst().json(), "queue_session_id"),
            QStringLiteral("queue-1"));
        QCOMPARE(s.closes, 1);
        // Clears the pointer in the fixture as the controller is deleted, so nothing reaches it
        // afterwards. The deletion is a second occasion to leave, and the count must stay at 1.
        delete std::exchange(s.controller, nullptr);
        s.run(500);
        QCOMPARE(s.count(kQueueLeave), 1);
    }

    // The app loses and regains the focus while a return to searching joins the queue again: the
    // status it saw before joining is no stale queue, and the screen stays.
    void focusDuringARejoinKeepsTheScreen()
    {
        Search s;
        s.matchNow();
        // True to the queue as long as the join is held: the old place is gone and the new one not
        // yet given. A controller that trusted this answer on regaining the focus would close the
        // screen.
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("NOT_IN_QUEUE")));
        QPointer<ResponseWriter> held;
        s.f.server.on("POST", kQueueJoin,
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        s.controller->skipMatch();
        QVERIFY(QTest::qWaitFor([&] { return held != nullptr; }));
        s.controller->didChangeAppLifecycleState(AppLifecycleState::inactive);
        s.controller->didChangeAppLifecycleState(AppLifecycleState::resumed);
        s.run(500);
        QCOMPARE(s.closes, 0);
        // Changed before the join is released, so that a poll following the join cannot read the
        // old NOT_IN_QUEUE answer.
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        held->write(QByteArray::fromStdString(waitingStatus("WAITING").dump()));
        held->finish();
        const int polls = s.count(kQueueStatus);
        s.run(4100);
        // Two further polls show that the search goes on, since a stopped controller would also
        // keep its state and show no toast.
        QVERIFY(s.count(kQueueStatus) >= polls + 2);
        QCOMPARE(s.closes, 0);
        QCOMPARE(s.controller->currentState(), MatchmakingState::searching);
        QVERIFY(s.toasts.isEmpty());
    }

    // Skip and the waiting view's Cancel search again at once, whatever the decline's answer:
    // the next search waits for it, so the queue no longer holds the declined match when asked.
    void aStalledDeclineHoldsNoButton_data()
    {
        QTest::addColumn<bool>("waitingForPartner");
        QTest::newRow("Skip") << false;
        QTest::newRow("Cancel while waiting for the partner") << true;
    }

    void aStalledDeclineHoldsNoButton()
    {
        QFETCH(bool, waitingForPartner);
        Search s;
        s.matchNow();
        QPointer<ResponseWriter> held;
        // Only the decline is held. An accept is answered with "pending" at once, which brings the
        // controller to waitingForPartner for the second row.
        s.f.server.on("POST", kRespond, [&](const RecordedRequest& request) {
            if (request.json()["response"] != "decline")
                return FakeResponse::json({ { "status", "pending" } });
            return FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json");
        });
        if (waitingForPartner) {
            TaskTest::waitForTask(s.controller->acceptMatch());
            QCOMPARE(s.controller->currentState(), MatchmakingState::waitingForPartner);
            s.controller->cancelWaitForPartner();
            // A second tap is no second answer.
            s.controller->cancelWaitForPartner();
        } else {
            s.controller->skipMatch();
            s.controller->skipMatch();
        }
        // Checked while the decline is unanswered and before the event loop has run again, so the
        // state has to change within the tap itself.
        QCOMPARE(s.controller->currentState(), MatchmakingState::searching);
        QVERIFY(QTest::qWaitFor([&] { return held != nullptr; }));
        // Cleared once the first decline has arrived. The counts below then start from zero, and
        // the list of answers at the end must be empty: an entry in it would be the second tap's.
        s.f.server.clearRequests();
        s.run(3000);
        // Nothing asks the queue before the decline is answered.
        QCOMPARE(s.count(kQueueStatus) + s.count(kQueueJoin) + s.count(kPreview), 0);
        s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        held->write(R"({"status":"match_failed"})");
        held->finish();
        // The answer releases the waiting search, even though it reports a failed match. Two
        // status requests show regular polling and not a single question.
        QVERIFY(s.runUntil([&] { return s.count(kQueueStatus) >= 2; }));
        QStringList answers;
        for (const RecordedRequest& request : s.f.server.requests())
            if (request.path == kRespond)
                answers << QString::fromStdString(request.json()["response"].get<std::string>());
        QCOMPARE(answers, QStringList());
        QCOMPARE(s.controller->currentState(), MatchmakingState::searching);
    }

    // Two quick taps on one control send one answer.
    void aDoubleTapAnswersOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Accept") << "accept";
        QTest::newRow("a group's accept") << "group accept";
        QTest::newRow("a group's decline") << "group decline";
        QTest::newRow("a group's Cancel") << "group cancel";
    }

    void aDoubleTapAnswersOnce()
    {
        QFETCH(QString, control);
        const bool group = control.startsWith(QLatin1String("group"));
        // Stays empty for the plain Accept row. The group rows name their room here, so matchNow()
        // is called for the plain search alone.
        MatchmakingWaitingOptions party;
        if (group) {
            party.partyId = "party-1";
            party.partyIntent = "bible_study";
            party.groupSize = 4;
            party.roomId = "room-p";
        }
        Search s(party, !group);
        if (!group)
            s.matchNow();
        s.f.server.clearRequests();
        // A group's Cancel is tried while the others are awaited, so an accept comes first. Its
        // request is cleared, or the count at the end would be 2.
        if (control == QLatin1String("group cancel")) {
            TaskTest::waitForTask(s.controller->acceptMatch());
            QCOMPARE(s.controller->currentState(), MatchmakingState::waitingForPartner);
            s.f.server.clearRequests();
        }
        // Both accept rows end in "accept" and share the first branch. A group declines through
        // skipMatch(), the same call that serves as Skip elsewhere.
        const auto tap = [&] {
            if (control.endsWith(QLatin1String("accept")))
                return s.controller->acceptMatch();
            if (control == QLatin1String("group decline"))
                return s.controller->skipMatch();
            return s.controller->cancelMatchmaking();
        };
        // A task starts with its call, so both taps are under way before either is awaited.
        // Waiting for the first before the second tap would not test two quick taps.
        auto first = tap();
        auto second = tap();
        TaskTest::waitForTask(std::move(first));
        TaskTest::waitForTask(std::move(second));
        s.run(500);
        QCOMPARE(s.count(kRespond), 1);
    }

    // Each row: the previews' ends, in order ('a' runs out, 'S' is a Skip, 'A' accepts and the
    // partner never answers), and whether the idle prompt shows after the last.
    void skipCounter_data()
    {
        // Only previews that run out in succession add up; a Skip or an accept starts the count
        // anew. "aaSaaa" counts 1, 2, 0, 1, 2, 3 and ends with the prompt, while "aaAa" counts 1,
        // 2, 0, 1 and does not.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("three run out") << "aaa" << true;
        QTest::newRow("two run out, a Skip, one runs out") << "aaSa" << false;
        QTest::newRow("a Skip, then three run out") << "Saaa" << true;
        QTest::newRow("two run out, a Skip, three run out") << "aaSaaa" << true;
        QTest::newRow("two run out, an accept, one runs out") << "aaAa" << false;
        QTest::newRow("Skips only") << "SSS" << false;
    }

    void skipCounter()
    {
        QFETCH(QString, steps);
        QFETCH(bool, prompt);
        Search s;
        int room = 0;
        for (const QChar step : steps) {
            // Fails if the prompt comes before the last step, so a row also proves that its
            // earlier steps were not enough.
            QVERIFY(!s.controller->showIdlePrompt());
            // Each round gets a room of its own, room-1, room-2 and so on, so that it counts as a
            // new match and not as the one just ended.
            s.matchNow(QStringLiteral("room-%1").arg(++room).toLatin1().constData());
            if (step == QLatin1Char('a')) {
                // The extra 100 ms carry the clock past the end of the countdown; the partner's
                // limit below is passed in the same way.
                s.run(MatchmakingWaitingController::kPreviewSeconds * 1000 + 100);
            } else if (step == QLatin1Char('S')) {
                TaskTest::waitForTask(s.controller->skipMatch());
            } else {
                TaskTest::waitForTask(s.controller->acceptMatch());
                s.run(MatchmakingWaitingController::kPartnerResponseMs + 100);
            }
            // The return to searching takes requests of its own, so it has to finish before the
            // next round can bring a match. With the prompt up there is no return to wait for.
            if (!s.controller->showIdlePrompt())
                QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::searching; }));
        }
        QCOMPARE(s.controller->showIdlePrompt(), prompt);
        // An active user is never removed: without the prompt, nothing is left 10 s later.
        s.run(MatchmakingWaitingController::kIdleKickMs + 500);
        QCOMPARE(s.count(kQueueLeave), prompt ? 1 : 0);
        QCOMPARE(s.closes, prompt ? 1 : 0);
    }

    // A return to searching keeps the search's start: the elapsed time goes on from where the
    // search began, not from the Skip.
    void searchTimeGoesOnAfterAReturn_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("Skip") << true;
        QTest::newRow("the preview runs out") << false;
    }
    void searchTimeGoesOnAfterAReturn()
    {
        QFETCH(bool, skip);
        Search s;
        const QDateTime began = Clock::instance().now();
        s.run(10'000);
        QCOMPARE(s.controller->waitTimeSeconds(), 10);
        s.matchNow();
        const int beforeReturn = s.controller->waitTimeSeconds();
        if (skip)
            TaskTest::waitForTask(s.controller->skipMatch());
        else
            s.run(MatchmakingWaitingController::kPreviewSeconds * 1000 + 100);
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::searching; }));
        // Not yet ticked since the return, or ticked on from the search's start: never from zero.
        const int afterReturn = s.controller->waitTimeSeconds();
        // The clock and the second timer need not turn over together, so the shown time may be one
        // second behind: 13 s after the start, 12 and 13 both pass.
        const qint64 sinceReturn = began.secsTo(Clock::instance().now());
        QVERIFY2(afterReturn == beforeReturn || (afterReturn >= sinceReturn - 1 && afterReturn <= sinceReturn),
            qPrintable(QStringLiteral("%1 s shown, %2 s since the search began").arg(afterReturn).arg(sinceReturn)));
        s.run(3000);
        // Whole seconds since the search began, as of the last tick of the second timer.
        const qint64 since = began.secsTo(Clock::instance().now());
        // The 10 s before the match and the 3 s just run make at least 13. A time counted from the
        // return would fall short of it.
        QVERIFY(s.controller->waitTimeSeconds() >= 13);
        QVERIFY(s.controller->waitTimeSeconds() >= since - 1 && s.controller->waitTimeSeconds() <= since);
    }

    // Every search again asks for the screen's interests and a group of two, and for nothing else
    // of the first join's preferences, whichever way it comes: a skip, an automatic skip, a
    // partner's decline, "Try Again" after a time-out, "Retry" after an error.
    void searchingAgainSendsOnlyTheInterestsAndAGroupOfTwo_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("skip") << "skip";
        QTest::newRow("automatic skip") << "automatic skip";
        QTest::newRow("partner declined") << "partner declined";
        QTest::newRow("Try Again") << "Try Again";
        QTest::newRow("Retry") << "Retry";
    }
    void searchingAgainSendsOnlyTheInterestsAndAGroupOfTwo()
    {
        QFETCH(QString, way);
        // Supplies the server and the clock; the test makes its own service and controller, since
        // the first join has to carry the options below. The controller is declared later and so
        // is destroyed before the server.
        Search s({}, false);
        // Every option set here, matchMode and the position among them, would add to or alter the
        // second join if the service kept it.
        MatchmakingJoinOptions options;
        options.intentionText = QStringLiteral("Someone to pray with");
        options.preferredLanguage = QStringLiteral("es");
        options.genderPreference = QStringLiteral("women");
        options.matchMode = QStringLiteral("1on1");
        options.latitude = 37.77;
        options.longitude = -122.42;
        options.radiusMiles = 25;
        auto* service = new MatchmakingService;
        TaskTest::waitForTask(service->startMatchmaking({ "bible_study" }, kWaitingToken, options));
        MatchmakingWaitingController controller(
            { .token = kWaitingToken, .interests = QStringList { "bible_study" } }, service);
        controller.start();
        if (way == QLatin1String("Try Again") || way == QLatin1String("Retry")) {
            s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("TIMEOUT")));
            QVERIFY(s.runUntil([&] { return controller.currentState() == MatchmakingState::timeout; }));
            s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
            // Drops the first join from the record, so that the single join awaited below is the
            // one made by searching again.
            s.f.server.clearRequests();
            if (way == QLatin1String("Retry")) {
                // Without a connection the retry ends in the error state and no join; the
                // retry(true) that follows stands for the Retry button.
                controller.retry(false);
                QCOMPARE(controller.currentState(), MatchmakingState::error);
            }
            controller.retry(true);
        } else {
            s.f.server.on("GET", kQueueStatus, FakeResponse::json(matched("room-7")));
            QVERIFY(s.runUntil([&] { return controller.currentState() == MatchmakingState::matchPreview; }));
            s.f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("NOT_IN_QUEUE")));
            s.f.server.clearRequests();
            // Two of these ways begin on this side, by a call or by letting the time pass. The
            // partner's decline is never called: it reaches the controller through the next answer
            // to its preview request.
            if (way == QLatin1String("skip"))
                TaskTest::waitForTask(controller.skipMatch());
            else if (way == QLatin1String("automatic skip"))
                s.run(MatchmakingWaitingController::kPreviewSeconds * 1000 + 100);
            else
                s.f.server.on("GET", kPreview, FakeResponse::json(preview(false, false, true)));
        }
        QVERIFY(s.runUntil([&] { return s.count(kQueueJoin) == 1; }));
        QCOMPARE(controller.currentState(), MatchmakingState::searching);
        const Json join = s.f.server.requestsTo(kQueueJoin).constFirst().json();
        QStringList keys;
        for (const auto& item : join.items())
            keys << QString::fromStdString(item.key());
        // Compares the complete list, order included, so one extra or missing field fails the test
        // even when the values checked below are right.
        QCOMPARE(keys, (QStringList { "interests", "max_group_size_preference", "intent", "platform" }));
        QVERIFY(join["interests"] == Json::array({ "bible_study" }));
        QVERIFY(join["intent"] == "bible_study");
        QVERIFY(join["max_group_size_preference"] == 2);
        QVERIFY(join["platform"] == "macos");
        QCOMPARE(
            s.f.server.requestsTo(kQueueJoin).constFirst().header("Authorization"), "Bearer " + kWaitingToken.toUtf8());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// after it.
TALVIO_TEST_MAIN(TestSearchLifecycle)
#include "tst_search_lifecycle.moc"
