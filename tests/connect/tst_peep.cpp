/*
 * Tests peeping from the request to the video on screen, at three levels: the waiting controller
 * with a fake server, PeepWebView alone, and the widgets that hold its page. A fake page plugin
 * takes the place of the web page, so each test plays the page's part itself. The order is the
 * same throughout: start the peep without awaiting it, wait for the page, post "ready", then post
 * "initResult", and only then await the task. Awaiting sooner would block, as the task depends on
 * those messages. Time limits are checked by moving the fixture's clock.
 */
#include "app/features/connect/match_preview_painters.h"
#include "app/features/connect/match_preview_views.h"
#include "app/features/connect/match_state_views.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/peep/peep_views.h"
#include "app/features/connect/peep_web_view.h"
#include "app/services/call/meeting_page_script.h"
#include "tests/connect/waiting_search.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kPeepSubscribe = QStringLiteral("/video/room/peepSubscribe");

// Serves both as the answer to the user's own peep and to the request to watch the partner's,
// since both carry the credentials that the page needs. Two peeps remaining is the number a test
// later finds in the controller.
Json peepStarted(const char* status = "peep_started")
{
    return Json { { "status", status }, { "room_id", "room-1" }, { "peeps_remaining_today", 2 },
        { "chime_credentials", meetingCredentialsSample() } };
}

} // namespace

// Peeping during a match preview: the backend's answers to the peep, the peep's page with its
// 2 s ready fallback and 15 s limit, one page at a time, and the partner's peep.
class TestPeep : public QObject {
    Q_OBJECT

private slots:
    void keyNamesRoomUserAndTimeInBase36()
    {
        // The number divides evenly by 36, giving 49124400000000, so the last digit is 0; that
        // quotient leaves 24, which is the "o" before it.
        QCOMPARE(MatchmakingWaitingController::peepIdempotencyKey(
                     QStringLiteral("room-1"), QStringLiteral("user-9"), 1768478400000000),
            QStringLiteral("room-1_user-9_hevfrelmo0"));
    }

    // Each row: the backend's answer to "peep", then the requests that follow, the state, the
    // reason tracked, the toast, and whether the 25 s wait for the partner runs.
    void peepReplies_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("responses");
        QTest::addColumn<MatchmakingState>("state");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("peepsRemaining");
        QTest::addColumn<bool>("partnerTimer");

        // Without a usable answer the peep falls back to a plain accept, so the match is not lost.
        // No toast explains it, as opposed to the two limits below.
        QTest::newRow("no reply") << 500 << QByteArray(R"({"error":"down"})") << QStringList { "peep", "accept" }
                                  << MatchmakingState::waitingForPartner << "api_null" << QString() << 0 << true;
        QTest::newRow("daily limit") << 429
                                     << QByteArray(
                                            R"({"reason_code":"daily_peep_limit_reached","peeps_remaining_today":0})")
                                     << QStringList { "peep", "accept" } << MatchmakingState::waitingForPartner
                                     << "daily_limit"
                                     << "No peeps left today. Accepting the match instead." << 0 << true;
        // The tracked reason is the general "rate_limited"; the server's own code goes along as
        // reason_code, which the test checks separately.
        QTest::newRow("rate limited") << 429 << QByteArray(R"({"reason_code":"too_fast","retryable":true})")
                                      << QStringList { "peep", "accept" } << MatchmakingState::waitingForPartner
                                      << "rate_limited"
                                      << "Too many peeps just now. Accepting the match instead." << 0 << true;
        // The answer was given earlier, so no accept follows and this call starts no wait for the
        // partner.
        QTest::newRow("already responded")
            << 200 << QByteArray(R"({"status":"already_responded"})") << QStringList { "peep" }
            << MatchmakingState::waitingForPartner << "already_responded" << QString() << 0 << false;
        // An expired match sends the user back to searching instead of accepting something that is
        // gone.
        QTest::newRow("match expired") << 200 << QByteArray(R"({"status":"match_expired"})") << QStringList { "peep" }
                                       << MatchmakingState::searching << "match_expired" << QString() << 0 << false;
        // The server did start the peep, so the wait for the partner runs and the remaining count
        // is taken over, although there is no video to show.
        QTest::newRow("peeping, no credentials")
            << 200 << QByteArray(R"({"status":"peep_started","peeps_remaining_today":4})") << QStringList { "peep" }
            << MatchmakingState::waitingForPartner << "init_no_session" << QString() << 4 << true;
    }

    void peepReplies()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, responses);
        QFETCH(MatchmakingState, state);
        QFETCH(QString, failure);
        QFETCH(QString, toast);
        QFETCH(int, peepsRemaining);
        QFETCH(bool, partnerTimer);

        Search s;
        s.matchNow();
        // Peep and accept go to the same address and are told apart by the "response" field. The
        // row's answer is for the peep alone; the accept that may follow gets "pending" and leads
        // into the wait.
        s.f.server.on("POST", kRespond, [httpStatus, body](const RecordedRequest& request) {
            const Json sent = request.json();
            return sent["response"] == "peep" ? FakeResponse::reply(httpStatus, body)
                                              : FakeResponse::json({ { "status", "pending" } });
        });
        // Requests and events from the way to the preview are dropped, so the counts below belong
        // to the peep.
        s.f.server.clearRequests();
        s.f.events.take();
        TaskTest::waitForTask(s.controller->peepMatch());
        // Gives a follow-up accept time to go out before the requests are read.
        s.run(200);

        QStringList sentResponses;
        for (const RecordedRequest& request : s.f.server.requestsTo(kRespond))
            sentResponses << QString::fromStdString(request.json()["response"].get<std::string>());
        QCOMPARE(sentResponses, responses);
        QCOMPARE(s.controller->currentState(), state);
        QCOMPARE(s.controller->peepsRemaining(), peepsRemaining);
        QCOMPARE(s.toasts, toast.isEmpty() ? QStringList() : QStringList { toast });
        // The mark must be cleared after failures as well, or it would still stand for a request
        // that is over.
        QCOMPARE(s.controller->peepInFlight(), false);
        // Exactly one failure is tracked, also where a fallback accept followed the peep.
        const QList<TrackedEvents::Event> failures = s.f.events.take(QStringLiteral("peep_failure"));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().properties.value(QStringLiteral("reason")).toString(), failure);
        QCOMPARE(failures.first().properties.value(QStringLiteral("platform")).toString(), QStringLiteral("macOS"));
        if (failure == QLatin1String("rate_limited"))
            QCOMPARE(failures.first().properties.value(QStringLiteral("reason_code")).toString(),
                QStringLiteral("too_fast"));

        // The peep request carries its key.
        const Json peep = s.f.server.requestsTo(kRespond).first().json();
        // The user part may be empty in this pattern; the room and the time in base 36 may not.
        QVERIFY(QRegularExpression(QStringLiteral("^room-1_[^_]*_[0-9a-z]+$"))
                    .match(QString::fromStdString(peep["idempotency_key"].get<std::string>()))
                    .hasMatch());

        // The row that went back to searching has no partner to wait for and is left out.
        if (state == MatchmakingState::waitingForPartner) {
            s.f.server.on("GET", kPreview, FakeResponse::json(preview()));
            // Runs half a second past the limit. The toast must then appear where the timer was
            // started, and must be missing in the "already responded" row.
            s.run(MatchmakingWaitingController::kPartnerResponseMs + 500);
            QCOMPARE(
                s.toasts.contains(QStringLiteral("Partner did not respond. Finding another match...")), partnerTimer);
        }
    }

    void secondTapSendsNothing()
    {
        Search s;
        s.matchNow();
        s.f.server.on("POST", kRespond, FakeResponse::json({ { "status", "already_responded" } }));
        s.f.server.clearRequests();
        // Both calls are made before either is awaited, so the second finds the first still under
        // way.
        auto first = s.controller->peepMatch();
        auto second = s.controller->peepMatch();
        TaskTest::waitForTask(std::move(first));
        // The second task must end too, not merely send nothing: a caller awaiting it would
        // otherwise hang.
        TaskTest::waitForTask(std::move(second));
        QCOMPARE(s.count(kRespond), 1);
    }

    void mockPeepAcceptsWithoutARequest()
    {
        // Mock mode reaches the preview by itself, so neither matchNow nor server answers are
        // needed.
        Search s({ .isMockMode = true }, false);
        QVERIFY(s.runUntil([&] { return s.controller->currentState() == MatchmakingState::matchPreview; }));
        s.f.server.clearRequests();
        TaskTest::waitForTask(s.controller->peepMatch());
        QCOMPARE(s.count(kRespond), 0);
        // The mock peep goes straight to the found match, without a wait for a partner.
        QCOMPARE(s.controller->currentState(), MatchmakingState::matchFound);
    }

    void ownPeepPublishesTheCamera()
    {
        Search s;
        // Installed before the peep begins, so that the page it opens is the fake one. pages->host
        // is then the page opened last and pages->created the number opened so far.
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        s.matchNow();
        s.f.server.on("POST", kRespond, FakeResponse::json(peepStarted()));
        auto peeping = s.controller->peepMatch();
        // The page opens after the server's answer has come in, which takes some turns of the
        // event loop.
        QTRY_VERIFY(pages->host && !pages->host->loads.isEmpty());
        QVERIFY(pages->host->loads.first().path().endsWith(QStringLiteral("/peep.html")));
        QCOMPARE(pages->host->loads.first().host(), QStringLiteral("127.0.0.1"));
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        const ChimeCredentials credentials = ChimeCredentials::fromJson(meetingCredentialsSample());
        // The comparison covers the whole list, so "ready" must lead to exactly one join. The
        // second argument is true for the user's own peep and false for watching the partner.
        QCOMPARE(pages->host->scripts, QStringList({ MeetingPageScript::initPeepMeeting(credentials, true) }));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        TaskTest::waitForTask(std::move(peeping));

        QVERIFY(s.controller->peepVideo()->sessionActive());
        QVERIFY(s.controller->hasPeeped());
        QCOMPARE(s.controller->peepsRemaining(), 2);
        const QList<TrackedEvents::Event> connected = s.f.events.take(QStringLiteral("peep_stream_connected"));
        // Joining tracks two events; the first of them names the mode.
        QCOMPARE(connected.size(), 2);
        QCOMPARE(connected.first().properties.value(QStringLiteral("mode")).toString(), QStringLiteral("publish"));

        // The partner's peep ends ours first: one page at a time.
        QPointer<FakeMeetingPageHost> own = pages->host;
        s.f.server.on("POST", kPeepSubscribe, FakeResponse::json(peepStarted()));
        auto watching = s.controller->subscribeToPeepVideo(QStringLiteral("room-1"));
        QTRY_VERIFY(pages->created == 2);
        // By the time the second page exists the first must be gone, so that two meetings do not
        // run side by side.
        QVERIFY(!own);
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        QCOMPARE(pages->host->scripts, QStringList({ MeetingPageScript::initPeepMeeting(credentials, false) }));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        TaskTest::waitForTask(std::move(watching));
        QVERIFY(s.controller->partnerPeepVideoShown());

        // A lost connection ends the shown video; the disconnect lets the page go.
        pages->host->post(QStringLiteral(R"({"event":"connected","value":false})"));
        // The session is over as soon as the page reports the loss, with no time passing in
        // between.
        QVERIFY(!s.controller->peepVideo()->sessionActive());
    }

    // Where the page's one view is: out of sight (but mounted) while its meeting starts, in the
    // amber frame while the user's own peep runs, behind the preview as soon as the partner's
    // runs (fading in over 800 ms to fully opaque, waiting for no picture), and out of sight again
    // once the connection is lost. There is one page: the partner's video ends the user's own
    // meeting, so nobody sees the user any more and the amber "They can see you" frame goes.
    void partnersVideoEndsOwnPeepSoSelfieIndicatorHides()
    {
        Search s;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        QWidget screen;
        screen.resize(400, 700);
        // The mount belongs to the screen and is also the context of the connection. The screen is
        // destroyed before the Search declared above it, which ends the connection before the
        // controller goes.
        auto* mount = new PeepViewMount(&screen);
        connect(s.controller, &MatchmakingWaitingController::changed, mount,
            [&] { mount->sync(s.controller->peepViewState()); });
        // The checks below use isVisible(), which is false for everything inside a window that has
        // not been shown.
        screen.show();
        // The hidden slot is one pixel in size and lies at -1,-1, just outside the screen. The
        // view in it therefore still counts as visible to Qt, though nothing of it can be seen.
        const auto outOfSight = [&](QWidget* view) {
            return view->parentWidget() == mount->hiddenSlot() && view->isVisible()
                && mount->hiddenSlot()->geometry() == QRect(-1, -1, 1, 1) && !mount->selfieIndicator()->isVisible()
                && !mount->videoBackground()->isVisible();
        };
        s.matchNow();
        s.f.server.on("POST", kRespond, FakeResponse::json(peepStarted()));
        auto peeping = s.controller->peepMatch();
        QTRY_VERIFY(pages->host);
        QPointer<QWidget> own = pages->host->view();
        QVERIFY(outOfSight(own));

        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        TaskTest::waitForTask(std::move(peeping));
        QCOMPARE(mount->selfieIndicator()->video(), own.data());
        QVERIFY(own->isVisible());
        // The view was moved and not made anew: the same widget that lay in the hidden slot is now
        // inside the frame.
        QVERIFY(mount->selfieIndicator()->isAncestorOf(own));
        QCOMPARE(mount->selfieIndicator()->caption()->text(), QStringLiteral("They can see you"));
        QVERIFY(!mount->videoBackground()->isVisible());

        s.f.server.on("POST", kPeepSubscribe, FakeResponse::json(peepStarted()));
        auto watching = s.controller->subscribeToPeepVideo(QStringLiteral("room-1"));
        QTRY_VERIFY(pages->created == 2);
        QVERIFY(!own);
        QWidget* partner = pages->host->view();
        // The second page begins out of sight as well, so the amber frame is already gone while
        // the partner's meeting starts.
        QVERIFY(outOfSight(partner));
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        TaskTest::waitForTask(std::move(watching));
        QCOMPARE(mount->videoBackground()->video(), partner);
        QVERIFY(mount->videoBackground()->isVisible());
        QCOMPARE(mount->videoBackground()->geometry(), screen.rect());
        // The background has its size at once, but the view inside it may get its own a little
        // later, hence the retry.
        QTRY_COMPARE(partner->geometry(), screen.rect());
        QVERIFY(!mount->selfieIndicator()->isVisible());
        // The fade has begun but the clock has not moved, so the background is visible at opacity
        // 0.
        QCOMPARE(mount->videoBackground()->opacity(), 0.0);
        s.f.clock.advance(400);
        // 400 of 800 ms is halfway. The range from 0.3 to 0.7 leaves room for a curve that is not
        // quite linear.
        QVERIFY(mount->videoBackground()->opacity() > 0.3 && mount->videoBackground()->opacity() < 0.7);
        s.f.clock.advance(400);
        QCOMPARE(mount->videoBackground()->opacity(), 1.0);
        // A video already shown does not fade in again at the next change.
        mount->sync(s.controller->peepViewState());
        QCOMPARE(mount->videoBackground()->opacity(), 1.0);

        // A lost connection sends the view back to the hidden slot; the widget still exists, which
        // the check relies on.
        pages->host->post(QStringLiteral(R"({"event":"connected","value":false})"));
        QVERIFY(outOfSight(partner));
    }

    // Each row: whether the page says "ready" (at once, or only after the time passed), its join
    // result, and how long passes.
    void pageStart_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("readyLate");
        QTest::addColumn<QString>("result");
        QTest::addColumn<qint64>("advanceMs");
        QTest::addColumn<int>("initCalls");
        QTest::addColumn<int>("outcome"); // -1 still waiting, 0 false, 1 true
        // One millisecond short of the fallback: the load has finished, but that alone does not
        // start the join.
        QTest::newRow("no ready, 1.9 s") << false << false << QString() << qint64(1999) << 0 << -1;
        QTest::newRow("no ready, 2 s: joins anyway") << false << false << QString() << qint64(2000) << 1 << -1;
        // The fallback at 2 s makes the first call and the late "ready" the second, since a page
        // that was not listening would have missed the first.
        QTest::newRow("ready after the fallback joins again") << true << true << QString() << qint64(2000) << 2 << -1;
        QTest::newRow("ready, joined") << true << false << R"({"event":"initResult","success":true})" << qint64(0) << 1
                                       << 1;
        QTest::newRow("ready, refused") << true << false << R"({"event":"initResult","success":false,"error":"x"})"
                                        << qint64(0) << 1 << 0;
        // This row and the next lie on either side of the 15 s limit: at 14,999 ms the start is
        // still open, at 15,000 ms it has failed.
        QTest::newRow("ready, no answer for 14.9 s") << true << false << QString() << qint64(14'999) << 1 << -1;
        QTest::newRow("ready, no answer for 15 s") << true << false << QString() << qint64(15'000) << 1 << 0;
    }

    void pageStart()
    {
        QFETCH(bool, ready);
        QFETCH(bool, readyLate);
        QFETCH(QString, result);
        QFETCH(qint64, advanceMs);
        QFETCH(int, initCalls);
        QFETCH(int, outcome);

        ApiTestFixture api;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        PeepWebView peep;
        // Running holds the started task and tells whether it is done, which lets the test look at
        // it while it is still waiting.
        TaskTest::Running<bool> starting(peep.start(meetingCredentialsSample(), true));
        QVERIFY(pages->host);
        pages->host->finishLoad();
        if (ready && !readyLate)
            pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        // The result is posted before the clock moves, so these rows are settled without any time
        // passing.
        if (!result.isEmpty())
            pages->host->post(result);
        api.clock.advance(advanceMs);
        // Posted after the clock has passed the fallback, which is what makes it late.
        if (ready && readyLate)
            pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        QCOMPARE(pages->host->scripts.size(), initCalls);
        // For the waiting rows only the lack of a result can be checked; asking for one makes
        // sense once the task is done.
        if (outcome < 0) {
            QVERIFY(!starting.done());
        } else {
            QVERIFY(starting.done());
            QCOMPARE(starting.result(), outcome == 1);
        }
        // The session counts as active for a successful join alone, not while the start is still
        // waiting.
        QCOMPARE(peep.sessionActive(), outcome == 1);
    }

    // The partner's peep video lies over the solo preview's photo and under its overlays and
    // cards; once the user peeps, the one page shows the user's own camera, and the screen says so.
    void partnerPeepOverThePhotoThenOwnPeep()
    {
        // Built without Search, as the whole screen is wanted here; the answers for the queue, the
        // preview and both kinds of peep are therefore set by hand.
        ApiTestFixture f;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        f.server.on("POST", kQueueJoin, FakeResponse::json(waitingStatus("WAITING")));
        f.server.on("GET", kQueueStatus, FakeResponse::json(matched()));
        f.server.on("GET", kPreview, FakeResponse::json(preview(true)));
        f.server.on("POST", kPeepSubscribe, FakeResponse::json(peepStarted()));
        f.server.on("POST", kRespond, FakeResponse::json(peepStarted()));
        auto* service = new MatchmakingService;
        // The service has already joined the queue when the screen receives it, as on the way from
        // the screen before.
        TaskTest::waitForTask(service->startMatchmaking({ "faith" }, kWaitingToken));
        MatchmakingWaitingScreen screen({ .token = kWaitingToken, .interests = QStringList { "faith" } }, service);
        screen.resize(400, 700);
        screen.show();
        MatchmakingWaitingController& logic = screen.controller();
        logic.start();
        // The user has done nothing yet: the page opens because the preview reports the partner's
        // peep.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return pages->host != nullptr; }, 5000));
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return logic.partnerPeepVideoShown(); }, 3000));
        f.clock.advance(100);

        auto* solo = qobject_cast<SoloPreviewView*>(screen.currentView());
        QVERIFY(solo);
        QWidget* video = screen.peepMount()->videoBackground();
        // The background becomes a child of the preview itself, the one place where it can lie
        // between the photo and the cards.
        QCOMPARE(video->parentWidget(), solo);
        QVERIFY(video->isVisibleTo(solo));
        QCOMPARE(video->geometry(), solo->rect());
        QVERIFY(video->isAncestorOf(pages->host->view()));
        // Children paint in their order: the photo (the view itself), the video, then the rest.
        const QObjectList layers = solo->children();
        // The parent check above is needed for this comparison: indexOf gives -1 for a widget that
        // is not a child, and -1 would be lower too.
        QVERIFY(layers.indexOf(video) < layers.indexOf(solo->overlay()));
        QVERIFY(layers.indexOf(video) < layers.indexOf(solo->skipButton()->parentWidget()));

        // The user peeps: the partner's page goes, the user's own camera is published.
        auto peeping = logic.peepMatch();
        // The second page replaces the partner's, so the messages below go to the user's own peep.
        QTRY_VERIFY(pages->created == 2);
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        TaskTest::waitForTask(std::move(peeping));
        QCOMPARE(screen.contentKey(), QStringLiteral("waitingForPartner"));
        const PeepViewState shown = logic.peepViewState();
        // The state names one peep at a time: with the user's own running, the partner's flag must
        // be off.
        QVERIFY(shown.running && shown.ownPeep && !shown.partnerPeep);
        auto* waiting = qobject_cast<PartnerWaitingView*>(screen.currentView());
        QVERIFY(waiting);
        QCOMPARE(waiting->headline()->text(), QStringLiteral("Peeping Maya..."));
        QVERIFY(waiting->peepLine()->isVisibleTo(waiting));
        QVERIFY(screen.peepMount()->selfieIndicator()->isVisibleTo(&screen));
        QVERIFY(screen.peepMount()->selfieIndicator()->isAncestorOf(pages->host->view()));
        // The background is hidden and handed back to the screen. Qt deletes children with their
        // parent, so it must not remain inside a preview view that goes away.
        QVERIFY(video->isHidden());
        QCOMPARE(video->parentWidget(), &screen);
    }

    // A peep whose page never ran still tracks its wait for the partner running out; the room
    // that follows a running peep reports it.
    void peepAnalytics()
    {
        {
            // The inner block destroys this first Search before the second one is set up.
            Search s;
            s.matchNow();
            // "peep_started" without credentials: the peep counts as begun, but no page can run.
            s.f.server.on("POST", kRespond, FakeResponse::json({ { "status", "peep_started" } }));
            s.f.events.take();
            TaskTest::waitForTask(s.controller->peepMatch());
            s.run(MatchmakingWaitingController::kPartnerResponseMs + 200);
            QStringList reasons;
            for (const TrackedEvents::Event& event : s.f.events.take(QStringLiteral("peep_failure")))
                reasons << event.properties.value(QStringLiteral("reason")).toString();
            // Two failures in this order: first no session to join, then the partner's silence at
            // the end of the wait.
            QCOMPARE(reasons, (QStringList { "init_no_session", "partner_timeout" }));
        }
        Search s;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        s.matchNow();
        s.f.server.on("POST", kRespond, FakeResponse::json(peepStarted()));
        auto peeping = s.controller->peepMatch();
        QTRY_VERIFY(pages->host);
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        TaskTest::waitForTask(std::move(peeping));
        // Drops the events of the connecting, so that the list below starts with the change to the
        // room.
        s.f.events.take();
        // With the second flag set, the preview answer leads on to a room within the 10 s given.
        s.f.server.on("GET", kPreview, FakeResponse::json(preview(false, true)));
        QVERIFY(s.runUntil([&] { return !s.rooms.isEmpty(); }, 10'000));
        const QList<TrackedEvents::Event> events = s.f.events.take();
        // The order is part of the check: the peep is being left before the room opens, and
        // nothing else is tracked in between.
        QCOMPARE(TrackedEvents::names(events),
            (QStringList { "peep_accept_transition", "peep_leave_start", "video_room_navigate" }));
        QCOMPARE(events[1].properties.value(QStringLiteral("platform")).toString(), QStringLiteral("macOS"));
        QCOMPARE(events[2].properties.value(QStringLiteral("had_peep")).toBool(), true);
    }

    // A start still waiting when the view goes fails: whoever awaits it goes on.
    void startFailsWhenTheViewGoesFirst()
    {
        ApiTestFixture api;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        // Held by pointer so that the test can destroy the view in the middle of its start.
        auto peep = std::make_unique<PeepWebView>();
        TaskTest::Running<bool> starting(peep->start(meetingCredentialsSample(), true));
        QVERIFY(pages->host);
        // The page is ready but has not reported a join, so the start is still open when the view
        // goes.
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        peep.reset();
        // The waiting side may be resumed through the event loop, hence the retry.
        QTRY_VERIFY(starting.done());
        QCOMPARE(starting.result(), false);
    }

    // A page whose process goes ends the peep and goes with it.
    void lostWithItsPage()
    {
        ApiTestFixture api;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        PeepWebView peep;
        TaskTest::Running<bool> starting(peep.start(meetingCredentialsSample(), false));
        QPointer<FakeMeetingPageHost> host = pages->host;
        host->framesDrawn = true;
        host->post(QStringLiteral(R"({"event":"ready"})"));
        host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(TaskTest::finish(starting));
        QVERIFY(peep.sessionActive());

        // The session must end within the signal itself, while the page is allowed to be deleted a
        // little later.
        emit host->renderProcessGone();
        QVERIFY(!peep.sessionActive());
        QTRY_VERIFY(!host);
        // The view must also forget the page, or it would keep a pointer to a deleted object.
        QVERIFY(!peep.page());
    }

    void disconnectLeavesThenLetsThePageGo()
    {
        ApiTestFixture api;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        PeepWebView peep;
        // The page exists as soon as start returns, so the test can post to it at once without
        // waiting.
        auto starting = peep.start(meetingCredentialsSample(), false);
        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(TaskTest::waitForTask(std::move(starting)));
        QPointer<FakeMeetingPageHost> host = pages->host;

        // Kept as Running because the disconnect does not finish until the settle time is over,
        // and the test has to look at it before that.
        TaskTest::Running<void> leaving(peep.disconnect());
        QCOMPARE(host->scripts.last(), QStringLiteral("leaveMeeting()"));
        // After the leave call the page is kept for kLeaveSettleMs, which gives the meeting time
        // to end. One millisecond before that it must still be there; at the full time it goes and
        // the disconnect finishes.
        api.clock.advance(PeepWebView::kLeaveSettleMs - 1);
        QVERIFY(host);
        api.clock.advance(1);
        QTRY_VERIFY(leaving.done());
        QVERIFY(!host);
        QVERIFY(!peep.sessionActive());
        QVERIFY(!peep.page());
    }
};

// As in the other tests, the .moc include has to follow the class, whose slots Qt Test finds
// through its meta-object.
TALVIO_TEST_MAIN(TestPeep)
#include "tst_peep.moc"
