/*
 * Runs the matchmaking waiting screen under a virtual clock and checks what it shows while
 * searching and as it leaves that state. A test scripts the fake server's replies or picks mock
 * mode, builds the screen, calls start() on its controller, moves time on and then reads the
 * widgets. Tests with the fake server wait through ServerTime::runUntil, while mock-mode tests
 * have only the clock to advance. A reply must be scripted before the step that asks for it, since
 * polling goes on as time passes. The conveyor and particle tests need no screen.
 */
#include "app/core/random/random_source.h"
#include "app/features/connect/avatar_conveyor.h"
#include "app/features/connect/live_stat_group.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/searching_backdrop.h"
#include "app/features/connect/searching_view.h"
#include "app/features/connect/tip_headline.h"
#include "app/features/connect/waiting_info_chip.h"
#include "app/features/connect/waiting_prompt_view.h"
#include "app/services/connect/matchmaking_service.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QLabel>
#include <QTest>

namespace {

// Hands out a fixed sequence of draws.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(QList<double> draws)
        : m_draws(std::move(draws))
    {
    }
    // The index wraps round, so five draws serve more than five calls: the sixth gives the first
    // value again. The list must hold at least one draw, as its size is the divisor.
    double nextDouble() override { return m_draws.at(m_next++ % m_draws.size()); }
    int nextInt(int) override { return 0; }
    bool nextBool() override { return false; }

private:
    QList<double> m_draws;
    int m_next = 0;
};

QList<int> idsOf(const AvatarConveyor& conveyor)
{
    QList<int> ids;
    for (const AvatarConveyor::Entry& entry : conveyor.entries())
        ids << entry.id;
    return ids;
}

} // namespace

class TestSearchingView : public QObject {
    Q_OBJECT
private slots:
    // Rest 4 s, gather 0.8 s, collapse 1.8 s, then one avatar every 0.5 s.
    void conveyorTimeline_data()
    {
        QTest::addColumn<int>("avatars");
        QTest::addColumn<qint64>("cycleMs");
        // A cycle is 4000 + 800 + 1800 ms and then 500 ms for each avatar beyond the one that
        // stayed. Three avatars take 6600 + 2 * 500 = 7600, two take 6600 + 500 = 7100.
        QTest::newRow("three") << 3 << qint64(7600);
        QTest::newRow("two") << 2 << qint64(7100);
    }
    // Walks one whole cycle across each phase boundary. In an entry, left and scale are the values
    // being moved towards, while shownLeft() and shownScale() give what is on display at that
    // moment. Both take an index into entries(), not an id.
    void conveyorTimeline()
    {
        QFETCH(int, avatars);
        QFETCH(qint64, cycleMs);
        VirtualClock clock;
        AvatarConveyor conveyor(avatars, Qt::magenta, Qt::white, Qt::gray);
        // Left edges are 14 apart, so three avatars start at 0, 14 and 28, and the width of 50
        // leaves 22 for the last one.
        QCOMPARE(conveyor.width(), avatars * 14 + 8);
        QCOMPARE(conveyor.entries().size(), avatars);
        for (int i = 0; i < avatars; ++i) {
            QCOMPARE(conveyor.entries().at(i).left, 14.0 * i);
            QCOMPARE(conveyor.entries().at(i).scale, 1.0);
        }
        clock.advance(3999);
        QCOMPARE(conveyor.phase(), 0);
        clock.advance(1);
        QCOMPARE(conveyor.phase(), 1);
        // The others shrink away while the last slides to the start, over 0.6 s.
        QCOMPARE(conveyor.entries().first().scale, 0.0);
        QCOMPARE(conveyor.entries().last().left, 0.0);
        // Half of the 600 ms slide has passed, so with three avatars the last one is shown
        // somewhere between 28 and 0.
        clock.advance(300);
        QVERIFY(conveyor.shownLeft(avatars - 1) > 0 && conveyor.shownLeft(avatars - 1) < 14.0 * (avatars - 1));
        // 300 + 500 ms complete the gather of 800 ms. Only the avatar that slid is left, with its
        // old id (2 of 0, 1 and 2) but now at index 0.
        clock.advance(500);
        QCOMPARE(conveyor.phase(), 2);
        QCOMPARE(idsOf(conveyor), QList<int> { avatars - 1 });
        QCOMPARE(conveyor.shownLeft(0), 0.0);
        clock.advance(1800);
        QCOMPARE(conveyor.phase(), 3);
        QCOMPARE(idsOf(conveyor), (QList<int> { avatars - 1, avatars }));
        QCOMPARE(conveyor.entries().last().left, 14.0);
        // It grows in from nothing once the next frame has been drawn.
        QCOMPARE(conveyor.shownScale(1), 0.0);
        // One frame of 16 ms lets the newcomer be drawn at scale 0 before its target becomes 1.
        // The growth starts from there, and 400 ms more finish it.
        clock.advance(16);
        QCOMPARE(conveyor.entries().last().scale, 1.0);
        clock.advance(400);
        QCOMPARE(conveyor.shownScale(1), 1.0);
        // The 416 ms are the frame and the growth just passed, and 1 ms is held back to pin the
        // boundary. Three avatars leave 7600 - 6600 - 416 - 1 = 583 ms, two leave 83.
        clock.advance(cycleMs - 4000 - 800 - 1800 - 416 - 1);
        QCOMPARE(conveyor.phase(), 3);
        clock.advance(1);
        QCOMPARE(conveyor.phase(), 0);
        QCOMPARE(conveyor.entries().size(), avatars);
        for (int i = 0; i < avatars; ++i)
            QCOMPARE(conveyor.entries().at(i).left, 14.0 * i);
        // And round again.
        clock.advance(4000);
        QCOMPARE(conveyor.phase(), 1);
    }

    void particlesFromTheRandomSource()
    {
        // The values can be recognised in the fields they end up in: 0.5 is x unchanged, 0.25
        // gives an opacity of 0.1 + 0.3 * 0.25 = 0.175, and 0.75 is the phase. A draw added,
        // dropped or moved in generateParticles() shifts the values after it and fails the checks.
        ScriptedRandom random({ 0.5, 0.0, 0.999, 0.25, 0.75 });
        const QList<FloatingParticle> particles = SearchingBackdrop::generateParticles(random);
        QCOMPARE(particles.size(), 15);
        const FloatingParticle& first = particles.first();
        QCOMPARE(first.x, 0.5);
        QCOMPARE(first.size, 4.0);
        QVERIFY(first.speed < 1.0 && first.speed > 0.99);
        QCOMPARE(first.opacity, 0.1 + 0.3 * 0.25);
        QCOMPARE(first.phase, 0.75);
    }

    // The view follows the controller: tip, elapsed time, estimate, counts; Cancel leaves.
    void searchingScreen()
    {
        ApiTestFixture f;
        Json status { { "status", "WAITING" }, { "queue_position", 2 }, { "estimated_wait_seconds", 150 },
            { "has_wait_data", true }, { "total_chatting", 5 }, { "total_searching", 12 }, { "queue_searching", 0 },
            { "queue_session_id", "queue-1" } };
        f.server.on("POST", "/video/matchmaking/join", FakeResponse::json(status));
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json(status));
        f.server.on("DELETE", "/video/matchmaking/leave", FakeResponse::json({ { "success", true } }));
        auto* service = new MatchmakingService;
        // The service joins the queue before the screen exists, so the screen opens on a search
        // already under way and its counts can be read straight after start().
        TaskTest::waitForTask(service->startMatchmaking({ "faith" }, "id-token-1"));
        MatchmakingWaitingScreen screen(
            { .token = QStringLiteral("id-token-1"), .interests = QStringList { QStringLiteral("faith") } }, service);
        screen.resize(420, 860);
        screen.controller().start();
        SearchingView* view = screen.searchingView();
        QVERIFY(view);
        QCOMPARE(view->headline()->text(), QStringLiteral("Finding someone to connect with..."));
        QCOMPARE(view->elapsedChip()->text(), QStringLiteral("0s"));
        QCOMPARE(view->waitChip()->text(), QStringLiteral("Most matches happen in ~10–15s"));
        // The wait estimate wears a clock, the time spent searching a timer.
        QVERIFY(view->waitChip()->icon() == MaterialIcon::schedule);
        QVERIFY(view->elapsedChip()->icon() == MaterialIcon::timer);
        QCOMPARE(view->chatting()->count(), 5);
        // A present 0 of the queue wins over the total.
        QCOMPARE(view->searching()->count(), 0);

        // The wait stops as soon as the tip index moves, which is why the transition can still be
        // read as 0.0 just after it.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return screen.controller().currentTipIndex() == 1; }, 4100));
        QCOMPARE(view->headline()->text(), QStringLiteral("Searching the community..."));
        QCOMPARE(view->headline()->transition(), 0.0);
        // 250 ms is about the middle of the change. With the 266 ms that follow it makes 516,
        // which is the 500 ms transition and one 16 ms frame.
        f.clock.advance(250);
        QVERIFY(view->headline()->transition() > 0 && view->headline()->transition() < 1);
        // Settled within the 500 ms and the frame that ends it.
        f.clock.advance(266);
        QCOMPARE(view->headline()->transition(), 1.0);

        // About 4.5 s have gone by, so 12 s is reached well inside the limit of 9000 ms. The wait
        // ends when the count first gets there, so the chip reads 12s.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return screen.controller().waitTimeSeconds() >= 12; }, 9000));
        // The general text has given way to the server's own estimate: 150 s is 2.5 minutes, shown
        // as 3.
        QCOMPARE(view->waitChip()->text(), QStringLiteral("~3 min wait"));
        QCOMPARE(view->elapsedChip()->text(), QStringLiteral("12s"));

        // Closes are counted, and the wait below allows for one that comes only after the server
        // has answered. A single leave request shows that Cancel does not give up the queue place
        // twice.
        int closes = 0;
        connect(&screen.controller(), &MatchmakingWaitingController::closeRequested, this, [&] { ++closes; });
        view->findChild<FilledButton*>(QStringLiteral("searchingCancel"))->click();
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return closes == 1; }, 3000));
        QCOMPARE(f.server.requestsTo("/video/matchmaking/leave").size(), qsizetype(1));
    }

    // Only the searching state shows it; a return to searching makes it anew.
    void onlyWhileSearching()
    {
        VirtualClock clock;
        MatchmakingWaitingScreen screen({ .token = QStringLiteral("mock"),
            .interests = QStringList { QStringLiteral("faith") },
            .isMockMode = true });
        screen.controller().start();
        // QPointer turns null when its object is destroyed, so the check after the match proves
        // that the view was deleted and not merely hidden.
        QPointer<SearchingView> first = screen.searchingView();
        QVERIFY(first);
        QVERIFY(clock.advanceUntil(
            [&] { return screen.controller().currentState() == MatchmakingState::matchPreview; }, 5100));
        QVERIFY(!first);
        QVERIFY(!screen.searchingView());
        TaskTest::waitForTask(screen.controller().skipMatch());
        QVERIFY(screen.searchingView());
        // Phase 0 is the conveyor's opening rest. A view kept from before would have carried on
        // from wherever its cycle stood.
        QCOMPARE(screen.searchingView()->chatting()->conveyor()->phase(), 0);
    }

    // Escape is the system back: it cancels a search or a party's preview and keeps a solo preview,
    // a match found or an error; a party left on matchFound goes.
    void backGuard_data()
    {
        QTest::addColumn<bool>("party");
        QTest::addColumn<int>("stateValue");
        QTest::addColumn<int>("action");
        using Back = MatchmakingWaitingController::BackAction;
        QTest::newRow("searching") << false << int(MatchmakingState::searching) << int(Back::cancel);
        QTest::newRow("solo preview") << false << int(MatchmakingState::matchPreview) << int(Back::ignore);
        QTest::newRow("solo match found") << false << int(MatchmakingState::matchFound) << int(Back::ignore);
        QTest::newRow("error") << false << int(MatchmakingState::error) << int(Back::ignore);
        QTest::newRow("party preview") << true << int(MatchmakingState::matchPreview) << int(Back::cancel);
        QTest::newRow("party match found") << true << int(MatchmakingState::matchFound) << int(Back::leaveParty);
    }
    void backGuard()
    {
        QFETCH(bool, party);
        QFETCH(int, stateValue);
        const auto state = MatchmakingState(stateValue);
        QFETCH(int, action);
        VirtualClock clock;
        MatchmakingWaitingOptions options { .token = QStringLiteral("mock"), .isMockMode = true };
        // A party is set up by its intent, room and size and is given no interests; a solo search
        // is given interests alone.
        if (party) {
            options.partyIntent = QStringLiteral("make_friends");
            options.roomId = QStringLiteral("room-9");
            options.groupSize = 4;
        } else {
            options.interests = QStringList { QStringLiteral("faith") };
        }
        MatchmakingWaitingScreen screen(options);
        MatchmakingWaitingController& logic = screen.controller();
        int closes = 0;
        connect(&logic, &MatchmakingWaitingController::closeRequested, this, [&] { ++closes; });
        logic.start();
        // retry(false) gives the error at once, with no time passing. The other states lie on one
        // path, so matchFound has to go through matchPreview, where acceptMatch() is called.
        if (state == MatchmakingState::error)
            logic.retry(false);
        if (state != MatchmakingState::searching && state != MatchmakingState::error)
            QVERIFY(clock.advanceUntil([&] { return logic.currentState() == MatchmakingState::matchPreview; }, 5100));
        if (state == MatchmakingState::matchFound) {
            TaskTest::waitForTask(logic.acceptMatch());
            QVERIFY(clock.advanceUntil([&] { return logic.currentState() == MatchmakingState::matchFound; }, 3000));
        }
        QCOMPARE(logic.currentState(), state);
        // The action is read before the key is pressed, because leaving changes the answer to pop.
        QCOMPARE(int(logic.systemBackAction()), action);
        QTest::keyClick(&screen, Qt::Key_Escape);
        QVERIFY(clock.advanceUntil([] { return true; }, 100));
        const bool goes = action != int(MatchmakingWaitingController::BackAction::ignore);
        QCOMPARE(closes, goes ? 1 : 0);
        QCOMPARE(logic.isExiting(), goes);
        if (goes)
            QCOMPARE(logic.systemBackAction(), MatchmakingWaitingController::BackAction::pop);
    }

    // The idle check takes the place of a preview; "I'm here!" searches again.
    void viewsFollowTheState()
    {
        VirtualClock clock;
        MatchmakingWaitingScreen screen({ .token = QStringLiteral("mock"),
            .interests = QStringList { QStringLiteral("faith") },
            .isMockMode = true });
        MatchmakingWaitingController& logic = screen.controller();
        logic.start();
        QCOMPARE(screen.contentKey(), QStringLiteral("searching"));
        QCOMPARE(screen.currentView()->objectName(), QStringLiteral("searching"));
        QVERIFY(clock.advanceUntil([&] { return logic.currentState() == MatchmakingState::matchPreview; }, 5100));
        QCOMPARE(screen.contentKey(), QStringLiteral("matchPreview"));
        // Nobody answers the previews, so they lapse and count as skips until the prompt is
        // raised. The long limit covers several rounds of search and preview.
        QVERIFY(clock.advanceUntil([&] { return logic.showIdlePrompt(); }, 120'000));
        // The state is still matchPreview, so contentKey() must depend on the prompt flag as well
        // as on the state.
        QCOMPARE(logic.currentState(), MatchmakingState::matchPreview);
        QCOMPARE(screen.contentKey(), QStringLiteral("idleCheck"));
        auto* prompt = qobject_cast<WaitingPromptView*>(screen.currentView());
        QVERIFY(prompt);
        QCOMPARE(prompt->title()->text(), QStringLiteral("Are you still there?"));
        QCOMPARE(prompt->secondary()->text(), QStringLiteral("Exit Matching"));
        prompt->primary()->click();
        QVERIFY(clock.advanceUntil([&] { return screen.contentKey() == QLatin1String("searching"); }, 1000));
        QVERIFY(screen.searchingView());
        // Answering the prompt starts a new search but leaves the skip count where it was.
        QCOMPARE(logic.consecutiveSkips(), 3);
    }

    // While searching the screen shows the searching view and nothing else: no picture of the
    // preview fading over it after a skip, no peep page held out of sight, and no idle prompt,
    // even one still raised when the partner declined under it.
    void searchingShowsTheSearchingViewAlone()
    {
        ApiTestFixture f;
        int rooms = 0;
        const Json waiting { { "status", "WAITING" }, { "queue_session_id", "queue-1" } };
        f.server.on("POST", "/video/matchmaking/join", FakeResponse::json(waiting));
        // Each status asked for is a new match.
        const auto matches = [&f, &rooms] {
            // The counter is held by reference, so the first poll gives room-1 and the next
            // room-2. With a fixed id, the rounds after a skip would offer the same room again.
            f.server.on("GET", "/video/matchmaking/status", [&rooms](const RecordedRequest&) {
                return FakeResponse::json({ { "status", "MATCHED" }, { "room_id", "room-" + std::to_string(++rooms) },
                    { "partner_name", "Maya" }, { "queue_session_id", "queue-1" } });
            });
        };
        matches();
        f.server.on("POST", "/video/matchmaking/respond", FakeResponse::json({ { "status", "pending" } }));
        f.server.on("DELETE", "/video/matchmaking/leave", FakeResponse::json({ { "success", true } }));
        Json preview { { "partner_peeped", false }, { "partner_accepted", false }, { "partner_declined", false } };
        // The handler reads preview by reference, so setting partner_declined further down alters
        // the next reply without scripting the path again.
        f.server.on("GET", "/video/room/matchPreviewStatus",
            [&preview](const RecordedRequest&) { return FakeResponse::json(preview); });
        auto* service = new MatchmakingService;
        TaskTest::waitForTask(service->startMatchmaking({ "faith" }, "id-token-1"));
        MatchmakingWaitingScreen screen(
            { .token = QStringLiteral("id-token-1"), .interests = QStringList { QStringLiteral("faith") } }, service);
        screen.resize(420, 860);
        screen.show();
        MatchmakingWaitingController& logic = screen.controller();
        logic.start();
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return logic.currentState() == MatchmakingState::matchPreview; }, 5000));

        // A skip: the searching view comes alone.
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json(waiting));
        // The status reply went back to WAITING before the skip. With MATCHED still scripted, the
        // next poll could end the search before the checks.
        TaskTest::waitForTask(logic.skipMatch());
        QCOMPARE(logic.currentState(), MatchmakingState::searching);
        QCOMPARE(screen.contentKey(), QStringLiteral("searching"));
        QCOMPARE(screen.currentView(), screen.searchingView());
        QVERIFY(!screen.fadingView());
        // isVisibleTo() asks whether the slot would show if the screen itself were visible, so
        // this tests the slot's own state and not the window's.
        QVERIFY(!screen.peepSlot()->isVisibleTo(&screen));
        screen.hide();
        matches();

        // Three automatic skips raise the idle prompt over the next preview; the partner declines
        // under it.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return logic.showIdlePrompt(); }, 180'000));
        QCOMPARE(screen.contentKey(), QStringLiteral("idleCheck"));
        // WAITING is scripted before the decline so that the search it leads to does not find
        // another match at once and leave the state being waited for.
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json(waiting));
        preview["partner_declined"] = true;
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return logic.currentState() == MatchmakingState::searching; }, 3000));
        // The flag is still raised, yet the key is searching: the prompt covers a preview but
        // gives way to the searching state.
        QVERIFY(logic.showIdlePrompt());
        QCOMPARE(screen.contentKey(), QStringLiteral("searching"));
        QVERIFY(screen.searchingView());
        QCOMPARE(screen.currentView(), screen.searchingView());
    }

    // "Try Again" while offline shows the error; "Retry" once online searches again from 0 s.
    void tryAgainOfflineThenRetry()
    {
        ApiTestFixture f;
        const Json waiting { { "status", "WAITING" }, { "queue_session_id", "queue-1" } };
        f.server.on("POST", "/video/matchmaking/join", FakeResponse::json(waiting));
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json(waiting));
        f.server.on("DELETE", "/video/matchmaking/leave", FakeResponse::json({ { "success", true } }));
        auto* service = new MatchmakingService;
        TaskTest::waitForTask(service->startMatchmaking({ "faith" }, "id-token-1"));
        MatchmakingWaitingScreen screen(
            { .token = QStringLiteral("id-token-1"), .interests = QStringList { QStringLiteral("faith") } }, service);
        MatchmakingWaitingController& logic = screen.controller();
        logic.start();
        // Time has to pass first, or the return to 0 s at the end would prove nothing.
        f.clock.advance(5000);
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json({ { "status", "TIMEOUT" } }));
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return screen.contentKey() == QLatin1String("timeout"); }, 5000));
        auto* prompt = qobject_cast<WaitingPromptView*>(screen.currentView());
        QVERIFY(prompt);
        QCOMPARE(prompt->title()->text(), QStringLiteral("No Match Found"));
        QCOMPARE(prompt->primary()->text(), QStringLiteral("Try Again"));

        f.connectivity->setOnline(false);
        prompt->primary()->click();
        QCOMPARE(screen.contentKey(), QStringLiteral("error"));
        prompt = qobject_cast<WaitingPromptView*>(screen.currentView());
        QCOMPARE(prompt->title()->text(), QStringLiteral("Connection Error"));
        QCOMPARE(prompt->body()->text(), QStringLiteral("No internet connection. Please check your network."));

        f.connectivity->setOnline(true);
        // Without this the TIMEOUT reply would still stand and could end the new search on its
        // next poll.
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json(waiting));
        prompt->primary()->click();
        QCOMPARE(screen.contentKey(), QStringLiteral("searching"));
        QCOMPARE(logic.waitTimeSeconds(), 0);
        QCOMPARE(screen.searchingView()->elapsedChip()->text(), QStringLiteral("0s"));
        // The first join came from startMatchmaking() in the setup, so the second is the one made
        // by Retry.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return f.server.requestsTo("/video/matchmaking/join").size() == 2; }, 2000));
    }
};

TALVIO_TEST_MAIN(TestSearchingView)
#include "tst_searching_view.moc"
