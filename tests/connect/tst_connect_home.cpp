/*
 * Exercises the Connect tab at three levels: the controller alone through HomeRig, the selfie
 * camera and its preview on a FakeCamera, and the real tab and photo sheet inside a root
 * navigator. Slots ending in _data fill the table for the slot of the same name, which fetches one
 * row per run. App delays follow a virtual clock that the tests advance, while QTRY checks and
 * qWait let the real event loop deliver what is pending. Preferences, the session, plugins, the
 * video-chat flag and the API address are shared by the whole process, so tests set them before
 * the object under test reads them.
 */
#include "app/config/env_config.h"
#include "app/core/navigation/navigator_route.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/features/connect/home/connect_selfie_camera.h"
#include "app/features/connect/home/connect_selfie_preview.h"
#include "app/features/connect/home/profile_photo_gate_sheet.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/connect/home_rig.h"
#include "tests/connect/party_rig.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_camera.h"
#include "tests/support/fake_image_picker.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A signed-in user with the test camera, for the tab itself.
FakeCamera* signedInWithCamera(ApiTestFixture& f)
{
    PartyRig::signIn(PartyRig::jwt(), QString::fromLatin1(PartyRig::kMe));
    f.server.on("GET", "/profile/onboarding-signals", FakeResponse::json(Json::object()));
    // The registry takes ownership of the plugin. The raw pointer is kept so that the test can
    // still steer and inspect the camera.
    auto owned = std::make_unique<FakeCamera>();
    FakeCamera* fake = owned.get();
    PluginRegistry::instance().registerPlugin(std::move(owned));
    return fake;
}

} // namespace

// Qt Test calls cleanup() after every test function, and in a table test after each row, also when
// a check failed.
class TestConnectHome : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        setVideoChatFlowActive(false);
        // A FakeBackend that a test pointed the app at is a local of that test and is gone by now,
        // so its address must not stay in force.
        EnvConfig::setApiBaseUrlOverride(QString());
    }

    // ---- the gates ----

    // The gates come in a fixed order, and each one that says no ends the search there.
    void gateOrder_data()
    {
        // Names the gate that says no, and is empty when none does. The steps column is compared
        // whole, so both a missing and an extra step fail the row.
        QTest::addColumn<QString>("refuses");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("flagAfter");
        // The camera is released after the photo gate and before the guidelines, and the selfie
        // camera starts again as the last step.
        const QStringList all { "wizard:1", "photo", "release", "guidelines", "ping", "waiting", "camera" };
        // The flag ends up false in this row as well, because the rig's waiting screen clears it
        // unless roomTakesCamera is set.
        QTest::newRow("every gate passes") << QString() << all << false;
        QTest::newRow("intake left unfinished") << "wizard" << QStringList { "wizard:1", "camera" } << false;
        // There is no "release" here: the search ends before the camera would be given up, yet the
        // flow still finishes by starting the camera.
        QTest::newRow("no photo added") << "photo" << QStringList { "wizard:1", "photo", "camera" } << false;
        QTest::newRow("guidelines refused")
            << "guidelines" << QStringList { "wizard:1", "photo", "release", "guidelines", "camera" } << false;
    }
    void gateOrder()
    {
        QFETCH(QString, refuses);
        QFETCH(QStringList, steps);
        QFETCH(bool, flagAfter);
        HomeRig r;
        // Registered for the refusing rows too, so that a join sent past a closed gate would be
        // answered and counted.
        r.f.server.on("POST", kJoin, FakeResponse::json(queuedStatus()));
        // One name sets three switches: "photo" makes photoAdded false and leaves the other two
        // true.
        r.wizardFinishes = refuses != QLatin1String("wizard");
        r.photoAdded = refuses != QLatin1String("photo");
        r.guidelinesAccepted = refuses != QLatin1String("guidelines");
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        QCOMPARE(r.steps, steps);
        QCOMPARE(isVideoChatFlowActive(), flagAfter);
        QVERIFY(!r.controller->isBusy());
        // A gate that says no leaves the tab where it was; a search that ran starts it afresh.
        QCOMPARE(r.controller->phase(),
            refuses.isEmpty() ? ConnectHomeController::Phase::categories : ConnectHomeController::Phase::subOptions);
        // A refused gate must keep the search from reaching the server at all, and a passing run
        // must join exactly once.
        QCOMPARE(r.joins().size(), refuses.isEmpty() ? 1 : 0);
        // The acknowledgement is stored just in the passing row. When an earlier gate refuses, the
        // guidelines are not reached and the value stays unset, which reads as false.
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("general_guidelines_acknowledged")).value_or(false),
            refuses.isEmpty());
    }

    // Once every gate has been passed, a search asks nothing and goes straight to the queue.
    void gatesPassedBefore()
    {
        HomeRig r;
        r.f.server.on("POST", kJoin, FakeResponse::json(queuedStatus()));
        r.passedGatesBefore();
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        QCOMPARE(r.steps, (QStringList { "release", "ping", "waiting", "camera" }));
        // The stored phase-1 flag settles the first gate without asking the backend.
        QVERIFY(r.f.server.requestsTo("/getIntake").isEmpty());
        // The comparison of steps above has already ended the test if no waiting screen was
        // opened, so the list has a first entry here.
        const MatchmakingWaitingOptions& waiting = r.waits.constFirst();
        QCOMPARE(waiting.interests, std::optional(QStringList { "bible_study" }));
        QVERIFY(!waiting.isMockMode);
        QCOMPARE(waiting.token, r.token);
    }

    // Only a missing photo address opens the sheet: the address of a photo kept on this machine
    // (its inline upload was taken) counts as a photo.
    void aKeptPhotoIsAPhoto_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("asks");
        QTest::newRow("none") << QString() << true;
        // This row guards against a check that accepts web addresses alone: the local scheme has
        // to count as well.
        QTest::newRow("kept on this machine") << "local://profile_user-me.jpg" << false;
        QTest::newRow("uploaded") << "https://photos.example/me.jpg" << false;
    }
    void aKeptPhotoIsAPhoto()
    {
        QFETCH(QString, stored);
        QFETCH(bool, asks);
        HomeRig r;
        r.f.server.on("POST", kJoin, FakeResponse::json(queuedStatus()));
        r.passedGatesBefore();
        // Replaces the web address that passedGatesBefore() stored. The controller has loaded its
        // preferences by then, so the search has to look at the store again.
        Preferences::instance().setString(QStringLiteral("profile_image_url"), stored);
        // If the sheet does open it says no, which ends the search. That ties the two checks
        // together: asked means no join, not asked means one join.
        r.photoAdded = false;
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        QCOMPARE(r.steps.contains("photo"), asks);
        QCOMPARE(r.joins().size(), asks ? 0 : 1);
    }

    void phase1Gate_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("serverComplete");
        QTest::addColumn<bool>("wizardFinishes");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("wizardShown");
        // The wizard would say no in this row, so passing proves that the backend's answer was
        // enough and the wizard was not consulted.
        QTest::newRow("answered on another device") << true << true << false << true << false;
        QTest::newRow("wizard finished") << true << false << true << true << true;
        QTest::newRow("wizard closed") << true << false << false << false << true;
        // The wizard would say yes here, but without a user the gate neither passes nor asks.
        QTest::newRow("signed out") << false << false << true << false << false;
    }

    // A phase-1 check that fails is logged and counts as not complete: the questions come next,
    // with no other word, and nothing is stored.
    void phase1CheckFailedCountsAsNotComplete_data()
    {
        QTest::addColumn<bool>("wizardFinishes");
        QTest::newRow("questions answered") << true;
        QTest::newRow("questions left") << false;
    }
    void phase1CheckFailedCountsAsNotComplete()
    {
        QFETCH(bool, wizardFinishes);
        LogCapture log;
        HomeRig r;
        r.wizardFinishes = wizardFinishes;
        // The address changes after the rig is built, so the intake request goes to a port where
        // nobody listens and fails without an HTTP status.
        r.f.pointAtClosedPort();
        auto check = TaskTest::start(r.controller->checkPhase1OrShowGate());
        // The check is started rather than awaited, which lets the test move the virtual clock
        // while the request is failing, for at most 30 seconds.
        QVERIFY(r.f.clock.advanceUntil([&] { return check.done(); }, 30'000));
        // The failure does not decide the result; the wizard's answer does.
        QCOMPARE(check.result(), wizardFinishes);
        QCOMPARE(r.steps, QStringList { "wizard:1" });
        const QStringList failed = log.linesStartingWith(QStringLiteral("⚠️ [ConnectHome] Phase 1 check failed: "));
        QCOMPARE(failed.size(), 1);
        // Something must follow the prefix, so the log line carries the reason and not just the
        // fact of the failure.
        QVERIFY(failed.first().size() > QStringLiteral("⚠️ [ConnectHome] Phase 1 check failed: ").size());
        // Absent is expected, not false. This holds in the row where the questions were answered
        // too, as the rig's wizard stores nothing and the check must not either.
        QVERIFY(!Preferences::instance().getBool(HomeRig::userKey("intake_phase1_complete_")).has_value());
    }
    void phase1Gate()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, serverComplete);
        QFETCH(bool, wizardFinishes);
        QFETCH(bool, passes);
        QFETCH(bool, wizardShown);
        HomeRig r(signedIn);
        // Registered after the rig's own empty intake answer to take its place. An intake with a
        // birth date and a gender counts as complete.
        if (serverComplete)
            r.f.server.on("GET", "/getIntake",
                FakeResponse::json({ { "intake_data", { { "dob", "1994-03-02" }, { "gender", "Female" } } } }));
        r.wizardFinishes = wizardFinishes;
        // Calls the gate by itself, so that no later gate can add steps or change the outcome.
        QCOMPARE(TaskTest::waitForTask(r.controller->checkPhase1OrShowGate()), passes);
        QCOMPARE(r.steps.contains("wizard:1"), wizardShown);
        // Known complete from the backend: no question next time.
        QCOMPARE(Preferences::instance().getBool(HomeRig::userKey("intake_phase1_complete_")).value_or(false),
            serverComplete);
    }

    // The phase-2 questions are due from the fifth successful connection on, at most once a week;
    // the count is the larger of the stored one and the backend's.
    void phase2Gate_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("backend"); // -1: the count request fails
        QTest::addColumn<qint64>("promptedMinutesAgo"); // -1: never
        QTest::addColumn<bool>("due");
        QTest::addColumn<int>("storedAfter");
        // One connection short of the limit, with no earlier prompt that could explain the
        // refusal.
        QTest::newRow("4 connects") << 4 << 4 << qint64(-1) << false << 4;
        QTest::newRow("5 connects") << 5 << 5 << qint64(-1) << true << 5;
        // 6 * 1440 + 23 * 60 is 10,020 minutes, one hour short of the week's 10,080.
        QTest::newRow("6 d 23 h after the last") << 5 << 5 << qint64(6 * 1440 + 23 * 60) << false << 5;
        // 7 * 1440 is 10,080 minutes, exactly a week, and that already counts as due.
        QTest::newRow("7 d after the last") << 5 << 5 << qint64(7 * 1440) << true << 5;
        // The larger of 2 and 5 is 5: the questions are due, and the stored count is raised to 5.
        QTest::newRow("backend counts more") << 2 << 5 << qint64(-1) << true << 5;
        // The larger of 6 and 1 is 6, so a backend that knows of fewer connections does not lower
        // the stored count.
        QTest::newRow("backend counts fewer") << 6 << 1 << qint64(-1) << true << 6;
        // With the request failing, the stored 5 decides alone and is left as it was.
        QTest::newRow("count unknown") << 5 << -1 << qint64(-1) << true << 5;
    }
    void phase2Gate()
    {
        QFETCH(int, stored);
        QFETCH(int, backend);
        QFETCH(qint64, promptedMinutesAgo);
        QFETCH(bool, due);
        QFETCH(int, storedAfter);
        HomeRig r;
        Preferences& p = Preferences::instance();
        p.setInt(HomeRig::userKey("successful_connects_"), stored);
        if (promptedMinutesAgo >= 0) {
            // Counted back from the virtual clock, which the gate compares with, so the distance
            // does not depend on the date the test runs.
            const QDateTime then = r.f.clock.now().addSecs(-promptedMinutesAgo * 60);
            p.setString(HomeRig::userKey("phase2_last_prompted_"), IsoDateTime::fromDateTime(then).toString());
        }
        // Takes the place of the rig's count of 0. A backend value of -1 becomes an error 500
        // instead of a count.
        r.f.server.on("GET", "/video/successful-connection-count",
            backend < 0 ? FakeResponse::json({ { "error", "down" } }, 500)
                        : FakeResponse::json({ { "successful_connections", backend } }));
        QCOMPARE(TaskTest::waitForTask(r.controller->shouldShowPhase2Gate()), due);
        // Checked in the rows that are not due as well: bringing the stored count up to date does
        // not depend on the verdict.
        QCOMPARE(p.getInt(HomeRig::userKey("successful_connects_")), std::optional<qint64>(storedAfter));
    }

    // The phase-2 wizard is shown and the search goes on whether it was finished or skipped; the
    // time it was shown is kept.
    void phase2WizardDoesNotStopTheSearch()
    {
        HomeRig r;
        r.f.server.on("POST", kJoin, FakeResponse::json(queuedStatus()));
        r.passedGatesBefore();
        // Takes back one of the flags that passedGatesBefore() set, which leaves phase 2 as the
        // single gate still open.
        Preferences::instance().setBool(HomeRig::userKey("intake_phase2_complete_"), false);
        // Five is the first count that is due. The rig's backend reports 0, and the larger of the
        // two wins.
        Preferences::instance().setInt(HomeRig::userKey("successful_connects_"), 5);
        // The same answer ends the search at phase 1, as the gate order test shows; here it must
        // not.
        r.wizardFinishes = false;
        const qint64 startedMs = r.f.clock.nowMs();
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        QCOMPARE(r.steps, (QStringList { "wizard:2", "release", "ping", "waiting", "camera" }));
        const auto prompted = IsoDateTime::parse(
            Preferences::instance().getString(HomeRig::userKey("phase2_last_prompted_")).value_or(QString()));
        QVERIFY(prompted);
        // The controller chooses the moment itself, so the test brackets it between the clock
        // before the search and the clock after it.
        QVERIFY(prompted->millisecondsSinceEpoch() >= startedMs);
        QVERIFY(prompted->millisecondsSinceEpoch() <= r.f.clock.nowMs());
    }

    // ---- the solo start ----

    // Enter on Fellowship asks for a one-to-one search, which the fake backend refuses; the one
    // retry in group mode joins the queue and the waiting screen opens.
    void enterOnFellowshipFallsBackToGroup()
    {
        HomeRig r;
        FakeBackend backend;
        backend.listen();
        // From here on requests go to this backend and no longer to the rig's scripted server, so
        // the rig's joins() would find nothing.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString email = QStringLiteral("connect.home@talvio.app");
        backend.area<CognitoArea>().addAccount(email, QStringLiteral("Secret123!"));
        const QString token = backend.area<CognitoArea>().signInIdToken(email);
        // Replaces the rig's own token with one that this backend issued for the account just
        // added.
        PartyRig::signIn(token, QString::fromLatin1(PartyRig::kMe));
        r.passedGatesBefore();
        // The first Enter acts on the categories. The selection has not been moved, so the entry
        // it picks is make_friends.
        QVERIFY(r.controller->handleGlobalKey(Qt::Key_Return, true));
        QCOMPARE(r.controller->selectedCategory(), std::optional<QString>("make_friends"));
        QVERIFY(ServerTime::run(r.f.clock, ConnectHomeController::kPhaseTransitionMs));
        QCOMPARE(r.controller->phase(), ConnectHomeController::Phase::subOptions);
        auto flowKey = [&] { return r.controller->handleGlobalKey(Qt::Key_Return, true); };
        // The second Enter, now in the sub-options, starts the search. It returns at once, so the
        // test then waits for "camera", the step that ends the flow.
        QVERIFY(flowKey());
        QVERIFY(ServerTime::runUntil(r.f.clock, [&] { return r.steps.contains("camera"); }));
        QCOMPARE(r.steps, (QStringList { "release", "ping", "waiting", "camera" }));
        QList<QString> modes;
        // Read from the backend's own record of requests. A join without a mode would show up as
        // an empty string and fail the comparison.
        for (const RecordedRequest& join : backend.server().requestsTo(QString::fromLatin1(kJoin), "POST"))
            modes << QString::fromStdString(join.json().value("match_mode", std::string()));
        // Exactly two joins: the refused one-to-one request and a single retry in group mode.
        QCOMPARE(modes, (QList<QString> { "1on1", "group" }));
        QVERIFY(!r.controller->isBusy());
    }

    // How each outcome of a join ends: what the user sees and what was sent.
    void soloStartOutcomes_data()
    {
        // The statuses choose the branch: 500 leads to one more try, 409 asks whether to continue
        // here, 403 leads to one retry in group mode, and 200 opens the waiting screen.
        QTest::addColumn<QList<int>>("answers"); // status of each join, in order
        QTest::addColumn<bool>("continueHere");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<bool>>("forces");
        QTest::newRow("failed, refreshed, joined")
            << QList<int> { 500, 200 } << true << QStringList { "waiting" } << QList<bool> { false, false };
        // The second failure is final: the user sees "unavailable" and no third join is sent.
        QTest::newRow("failed twice") << QList<int> { 500, 500 } << true << QStringList { "unavailable" }
                                      << QList<bool> { false, false };
        // The user's consent turns into force on the second join, so forces reads false, then
        // true.
        QTest::newRow("Continue Here") << QList<int> { 409, 200 } << true
                                       << QStringList { "alreadySearching", "waiting" } << QList<bool> { false, true };
        // One join and one question: after Cancel nothing more is sent.
        QTest::newRow("Cancel") << QList<int> { 409 } << false << QStringList { "alreadySearching" }
                                << QList<bool> { false };
        // Neither a waiting screen nor one of the two dialogs opens, and the group retry is not
        // repeated.
        QTest::newRow("group retry refused too")
            << QList<int> { 403, 403 } << true << QStringList {} << QList<bool> { false, false };
    }
    void soloStartOutcomes()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, continueHere);
        QFETCH(QStringList, shown);
        QFETCH(QList<bool>, forces);
        HomeRig r;
        // Puts a signed-in account behind the session, with a token good for an hour, for the
        // refresh that comes between a failed join and the next.
        r.f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        r.passedGatesBefore();
        r.continueHere = continueHere;
        int joinsSoFar = 0;
        r.f.server.on("POST", kJoin, [&](const RecordedRequest&) {
            // A join beyond the listed answers gets a 500. It is still recorded, so an unexpected
            // extra try makes forces too long.
            const int status = answers.value(joinsSoFar++, 500);
            if (status == 409)
                return FakeResponse::json({ { "error", "already_in_queue" } }, 409);
            if (status == 403)
                return FakeResponse::json({ { "error", "solo_matching_unavailable" } }, 403);
            if (status != 200)
                return FakeResponse::json({ { "error", "down" } }, status);
            return FakeResponse::json(queuedStatus());
        });
        r.startSearch(QStringLiteral("make_friends"), true, QStringLiteral("1on1"));
        QStringList screens;
        // Keeps the three screens an outcome can end in and drops the other steps, such as the
        // ping and the camera's.
        for (const QString& step : r.steps) {
            if (step == "waiting" || step == "unavailable" || step == "alreadySearching")
                screens << step;
        }
        QCOMPARE(screens, shown);
        QList<bool> sentForces;
        // A body without force counts as false, so the test does not demand that the field be
        // sent.
        for (const Json& join : r.joins())
            sentForces << join.value("force", false);
        QCOMPARE(sentForces, forces);
        // Idle again, with the camera the tab's own unless a waiting screen took it.
        QVERIFY(!r.controller->isBusy());
        QVERIFY(!isVideoChatFlowActive());
        // Holds for every row, including those where no screen opened: the selfie camera is
        // started again at the end.
        QCOMPARE(r.steps.constLast(), QString("camera"));
    }

    // With the developer mock switch the waiting screen opens in its mock mode without any
    // request; the ping still sounds.
    void mockModeSendsNothing()
    {
        HomeRig r;
        r.passedGatesBefore();
        // The gates are passed first, so the switch is the one thing that sets this search apart
        // from an ordinary one.
        Preferences::instance().setBool(QStringLiteral("connect_mock_matching_mode"), true);
        r.startSearch(QStringLiteral("make_friends"), true, QStringLiteral("1on1"));
        QCOMPARE(r.steps, (QStringList { "release", "ping", "waiting", "camera" }));
        QVERIFY(r.waits.constFirst().isMockMode);
        // The real session token is not handed over, although the user is signed in.
        QCOMPARE(r.waits.constFirst().token, QString("mock_token"));
        // Other requests are allowed; it is the video routes, the join among them, that must not
        // be touched.
        for (const RecordedRequest& sent : r.f.server.requests())
            QVERIFY2(!sent.path.startsWith("/video/"), qPrintable(sent.path));
    }

    void noTokenExpiresTheSession()
    {
        HomeRig r;
        r.passedGatesBefore();
        // Removed after the gates have been marked as passed, so it is the missing token that ends
        // the search and not a gate.
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        // Looks for this one step instead of the whole list, so the test does not fix what else
        // happens around it.
        QVERIFY(r.steps.contains("sessionExpired"));
        QVERIFY(r.joins().isEmpty());
        QVERIFY(!isVideoChatFlowActive());
    }

    // The party flow opens a new party's lobby and frees the camera when it comes back.
    void partyFlow()
    {
        HomeRig r;
        r.passedGatesBefore();
        r.startSearch(QStringLiteral("emotional_support"), false, std::nullopt);
        // Unlike a solo search there is no ping and no waiting screen, and the lobby receives the
        // chosen intent.
        QCOMPARE(r.steps, (QStringList { "release", "party:emotional_support", "camera" }));
        // The rig's lobby does not touch the flag, unlike its waiting screen, so a false value
        // here is not the rig's doing.
        QVERIFY(!isVideoChatFlowActive());
    }

    // A video room that holds the camera after the search keeps the selfie off.
    void roomHoldingTheCameraKeepsTheSelfieOff()
    {
        HomeRig r;
        r.f.server.on("POST", kJoin, FakeResponse::json(queuedStatus()));
        r.passedGatesBefore();
        // The rig's waiting screen now leaves the flag set, as if a room had taken over the
        // camera.
        r.roomTakesCamera = true;
        r.startSearch(QStringLiteral("bible_study"), true, QStringLiteral("group"));
        // Moves past the restart delay, so a restart that was merely postponed would have added
        // "camera" to the steps by the comparison below.
        r.f.clock.advance(ConnectHomeController::kCameraRestartMs);
        QVERIFY(ServerTime::settle());
        QCOMPARE(r.steps, (QStringList { "release", "ping", "waiting" }));
        QVERIFY(isVideoChatFlowActive());
        // A room that keeps the camera must not keep the tab busy: the search itself is over.
        QVERIFY(!r.controller->isBusy());
    }

    // ---- keys and loading ----

    void keys_data()
    {
        QTest::addColumn<bool>("subOptions");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("routeIsCurrent");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<int>("indexAfter");
        QTest::newRow("down") << false << 0 << int(Qt::Key_Down) << true << true << 1;
        QTest::newRow("up") << false << 2 << int(Qt::Key_Up) << true << true << 1;
        // The selection stops at either end instead of wrapping round, and the key still counts as
        // consumed.
        QTest::newRow("up at the first") << false << 0 << int(Qt::Key_Up) << true << true << 0;
        QTest::newRow("down at the last") << false << 2 << int(Qt::Key_Down) << true << true << 2;
        // With another route on top the tab must leave the key alone, so it is not consumed and
        // the index stays.
        QTest::newRow("dialog above") << false << 0 << int(Qt::Key_Down) << false << false << 0;
        QTest::newRow("arrow in the sub-options") << true << 0 << int(Qt::Key_Down) << true << false << 0;
        QTest::newRow("another key") << false << 1 << int(Qt::Key_A) << true << false << 1;
        // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return. Just the
        // latter is handled, so here the key is passed on.
        QTest::newRow("keypad Enter") << false << 1 << int(Qt::Key_Enter) << true << false << 1;
    }
    void keys()
    {
        QFETCH(bool, subOptions);
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(bool, routeIsCurrent);
        QFETCH(bool, consumed);
        QFETCH(int, indexAfter);
        HomeRig r;
        if (subOptions) {
            r.controller->selectIntent(QStringLiteral("make_friends"));
            r.f.clock.advance(ConnectHomeController::kPhaseTransitionMs);
            // The phase changes through the event loop once the clock has reached the end of the
            // transition, so it is polled instead of read once.
            QTRY_COMPARE(r.controller->phase(), ConnectHomeController::Phase::subOptions);
        }
        // Set after the phase change, so the row's index is the one in force when the key arrives.
        r.controller->setSelectedIndex(index);
        QCOMPARE(r.controller->handleGlobalKey(key, routeIsCurrent), consumed);
        QCOMPARE(r.controller->selectedIndex(), indexAfter);
    }

    // Enter picks the centred intention; the content fades out, then the sub-options fade in.
    void enterChoosesTheIntention()
    {
        HomeRig r;
        r.controller->setSelectedIndex(2);
        QVERIFY(r.controller->handleGlobalKey(Qt::Key_Return, true));
        QCOMPARE(r.controller->selectedCategory(), std::optional<QString>("bible_study"));
        // The choice is stored at once, but the old content is still fading out, so the phase has
        // not changed yet.
        QCOMPARE(r.controller->phase(), ConnectHomeController::Phase::categories);
        r.f.clock.advance(ConnectHomeController::kPhaseTransitionMs);
        QTRY_COMPARE(r.controller->phase(), ConnectHomeController::Phase::subOptions);
        // The second stretch of the same length covers the fade-in. It may be advanced only after
        // the phase has changed, since the fade-in starts there.
        r.f.clock.advance(ConnectHomeController::kPhaseTransitionMs);
        QTRY_COMPARE(r.controller->phaseAnimation()->value(), 1.0);
        const auto selected = r.f.events.take(QStringLiteral("connect_category_selected"));
        // One key press must report the choice once, even though it sets off two animations.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst().properties.value("category"), QVariant("bible_study"));
    }

    void loadPreferences_data()
    {
        QTest::addColumn<QString>("ownGender");
        QTest::addColumn<QString>("intakeGender");
        QTest::addColumn<QString>("gender");
        QTest::newRow("from the intake") << QString() << "Female"
                                         << "female";
        // An intake answer is not simply put in lower case: "Non-binary" has no value of its own
        // and is stored as "other".
        QTest::newRow("other intake answer") << QString() << "Non-binary"
                                             << "other";
        // The gender the user set directly wins over the one from the intake.
        QTest::newRow("own gender kept") << "male"
                                         << "Female"
                                         << "male";
    }
    void loadPreferences()
    {
        QFETCH(QString, ownGender);
        QFETCH(QString, intakeGender);
        QFETCH(QString, gender);
        HomeRig r;
        if (!ownGender.isEmpty())
            MatchingPreferences::instance().saveUserGender(ownGender);
        Preferences::instance().setString(HomeRig::userKey("intake_gender_"), intakeGender);
        MatchingPreferences::instance().saveLocalPin(QString(), 30.27, -97.74);
        TaskTest::waitForTask(r.controller->loadPreferences());
        QCOMPARE(r.controller->userGender(), gender);
        // The gender taken from the intake is also written back to the matching preferences, so
        // both places agree afterwards.
        QCOMPARE(MatchingPreferences::instance().getUserGender(), gender);
        QCOMPARE(r.controller->localPinName(), std::optional<QString>("Saved location"));
        // A saved pin alone does not turn local matching on.
        QVERIFY(!r.controller->isLocalMode());
    }

    // ---- the selfie camera ----

    void cameraStartTimesOutThenSucceeds()
    {
        ApiTestFixture f;
        auto owned = std::make_unique<FakeCamera>();
        FakeCamera* fake = owned.get();
        // The first start does not answer, so the time limit has to end it; the second one
        // succeeds.
        fake->hangingStarts = 1;
        PluginRegistry::instance().registerPlugin(std::move(owned));
        ConnectSelfieCamera camera([] { return true; });
        camera.initCameraIfPermitted();
        QTRY_COMPARE(fake->starts, 1);
        QVERIFY(camera.isStarting());
        // Stops one millisecond short of the limit. The short real wait gives a start made too
        // early the chance to show itself.
        f.clock.advance(ConnectSelfieCamera::kStartLimitMs - 1);
        QTest::qWait(5);
        QCOMPARE(fake->starts, 1);
        f.clock.advance(1);
        // The limit has now passed and the retry delay is one millisecond from its end, so there
        // is still a single start.
        f.clock.advance(ConnectSelfieCamera::kRetryDelayMs - 1);
        QTest::qWait(5);
        QCOMPARE(fake->starts, 1);
        // This last millisecond completes the delay. The second start thus comes kStartLimitMs
        // plus kRetryDelayMs after the first.
        f.clock.advance(1);
        QTRY_VERIFY(camera.isReady());
        QCOMPARE(fake->starts, 2);
        QVERIFY(fake->isOpen());
        QVERIFY(!camera.frame().isNull());
        camera.disposeCamera();
        // Read without waiting: the device must be closed by the time disposeCamera() returns.
        QVERIFY(!fake->isOpen());
    }

    // Without a camera, or with the flag of a video-chat flow set, the preview never opens one; it
    // shows the camera mark and nothing beside it. The failed starts are only logged.
    void cameraNotStarted_data()
    {
        QTest::addColumn<bool>("flowActive");
        QTest::addColumn<bool>("hasCamera");
        QTest::addColumn<QStringList>("logged");
        // The camera is available in this row, so the flag alone accounts for there being no start
        // and no log line.
        QTest::newRow("flow holds the camera") << true << true << QStringList();
        QTest::newRow("no camera, nothing beside the mark")
            << false << false
            << QStringList { "ConnectHome: Camera init failed (attempt 1): the camera did not start",
                   "ConnectHome: Camera init failed (attempt 2): the camera did not start" };
    }
    void cameraNotStarted()
    {
        QFETCH(bool, flowActive);
        QFETCH(bool, hasCamera);
        QFETCH(QStringList, logged);
        LogCapture log;
        ApiTestFixture f;
        auto owned = std::make_unique<FakeCamera>();
        FakeCamera* fake = owned.get();
        fake->available = hasCamera;
        PluginRegistry::instance().registerPlugin(std::move(owned));
        // Set before the camera object exists, so the flag is in force from its first attempt.
        setVideoChatFlowActive(flowActive);
        ConnectSelfieCamera camera([] { return true; });
        ConnectSelfiePreview preview(&camera);
        auto starting = TaskTest::start(camera.initCameraIfPermitted());
        // Lets the first attempt fail, so that the retry delay is already running when the clock
        // is advanced. Otherwise the advance would come too early and the delay would not end.
        QTest::qWait(5);
        f.clock.advance(ConnectSelfieCamera::kRetryDelayMs);
        starting.finish();
        QVERIFY(!camera.isReady());
        QVERIFY(!fake->isOpen());
        // With the flag set not even one start is tried; without a camera all the attempts are
        // used up.
        QCOMPARE(fake->starts, flowActive ? 0 : ConnectSelfieCamera::kAttempts);
        QCOMPARE(preview.placeholderText(), QString());
        QCOMPARE(log.linesStartingWith(QStringLiteral("ConnectHome: ")), logged);
    }

    void coverScaling_data()
    {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QRectF>("cover");
        // The larger factor wins: 600 / 480 is 1.25 against 300 / 640, which gives 800 x 600. The
        // extra width is split evenly, (300 - 800) / 2 = -250.
        QTest::newRow("tall area") << QSizeF(640, 480) << QSizeF(300, 600) << QRectF(-250, 0, 800, 600);
        // Here the width decides: 1280 / 640 is 2, which gives 1280 x 960 and a top edge at (480 -
        // 960) / 2 = -240.
        QTest::newRow("wide area") << QSizeF(640, 480) << QSizeF(1280, 480) << QRectF(0, -240, 1280, 960);
        // Both factors are 0.5, so the frame fits exactly and nothing is cut off.
        QTest::newRow("same shape") << QSizeF(640, 480) << QSizeF(320, 240) << QRectF(0, 0, 320, 240);
    }
    void coverScaling()
    {
        QFETCH(QSizeF, frame);
        QFETCH(QSizeF, area);
        QFETCH(QRectF, cover);
        QCOMPARE(ConnectSelfiePreview::coverRect(frame, area), cover);
    }

    // ---- the tab in the shell's place ----

    // Leaving the page releases the camera and coming back starts it again with fresh filters;
    // quick switches leave one camera open; a screen over the tab takes the camera too.
    void tabHoldsTheCameraOnlyWhileSeen()
    {
        ApiTestFixture f;
        FakeCamera* fake = signedInWithCamera(f);
        RootNavigator root;
        // The route's widget is the holder and the tab is a child inside it, so the tab has to
        // notice a covering screen without being a route itself.
        auto* holder = new QWidget;
        auto* tab = new ConnectHomeScreenV2(true, holder);
        root.navigator.push(holder);
        root.navigator.show();
        tab->resize(400, 700);
        tab->show();
        QTRY_VERIFY(tab->camera()->isReady());

        tab->setActive(false);
        // Checked without waiting: leaving the tab has to free the device at once.
        QVERIFY(!fake->isOpen());
        // The start of the first return hangs, so the second return finds an unfinished start to
        // deal with.
        fake->hangingStarts = 1;
        tab->setActive(true);
        tab->setActive(false);
        tab->setActive(true);
        // The clock is not advanced here, so the camera has to become ready through the newest
        // start, not through the time limit of the hanging one.
        QTRY_VERIFY(tab->camera()->isReady());
        QVERIFY(fake->isOpen());
        // One start when the tab first opened and one for each of the two returns.
        QCOMPARE(fake->starts, 3);

        // Saved behind the tab's back. The controller is expected to have the new value once the
        // tab has been left and entered again.
        MatchingPreferences::instance().saveGenderPreference(QStringLiteral("more_women"));
        tab->setActive(false);
        tab->setActive(true);
        QTRY_COMPARE(tab->controller()->genderPreference(), QString("more_women"));

        root.navigator.push(new QLabel(QStringLiteral("covering")));
        QVERIFY(!fake->isOpen());
        // While it is covered the tab refuses keys as well, so the screen above can have them.
        QVERIFY(!tab->handleGlobalKey(Qt::Key_Down));
        root.navigator.pop();
        QTRY_VERIFY(fake->isOpen());
        QVERIFY(tab->handleGlobalKey(Qt::Key_Down));
    }

    // The flag of a finished video room lets the tab start its camera again while it is shown.
    void flagClearedStartsTheCamera()
    {
        ApiTestFixture f;
        FakeCamera* fake = signedInWithCamera(f);
        // Set before the tab is built, so that its first chance to start the camera already finds
        // the flag.
        setVideoChatFlowActive(true);
        RootNavigator root;
        auto* tab = new ConnectHomeScreenV2(false);
        root.navigator.push(tab);
        root.navigator.show();
        // Lets everything pending run first; otherwise the zero starts below would prove little.
        QVERIFY(ServerTime::settle());
        QCOMPARE(fake->starts, 0);
        // Nothing else is done to the tab, so the start that follows comes from the change of the
        // flag.
        setVideoChatFlowActive(false);
        QTRY_VERIFY(tab->camera()->isReady());
        QVERIFY(fake->isOpen());
    }

    // ---- the photo sheet ----

    void photoSheet_data()
    {
        // The situation is a keyword that photoSheet() compares with literals, so a row renamed
        // here must be renamed there too.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("closedWithPhoto");
        QTest::newRow("uploaded") << "uploaded" << QString() << true;
        QTest::newRow("picker cancelled") << "cancelled" << QString() << false;
        QTest::newRow("no user id") << "no user" << QString() << false;
        // Without an upload address the picture is sent inside the profile update, and the sheet
        // still closes with a photo.
        QTest::newRow("no upload address: inline, kept here") << "no address" << QString() << true;
        QTest::newRow("every upload refused") << "refused"
                                              << "Failed to upload photo. Try again." << false;
        QTest::newRow("picker fails") << "picker fails"
                                      << "Something went wrong. Try again." << false;
        QTest::newRow("session lost") << "session lost" << QString() << false;
    }
    void photoSheet()
    {
        QFETCH(QString, situation);
        QFETCH(QString, snack);
        QFETCH(bool, closedWithPhoto);
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString email = QStringLiteral("photo.gate@talvio.app");
        backend.area<CognitoArea>().addAccount(email, QStringLiteral("Secret123!"));
        const QString token = backend.area<CognitoArea>().signInIdToken(email);
        if (situation == "no user") {
            PartyRig::signIn(QString(), QString());
        } else {
            // The auth client and the session get the same token, one that this backend issued.
            f.auth->signIn(token);
            PartyRig::signIn(token, QString::fromLatin1(PartyRig::kMe));
        }
        // Both situations lose the upload address. "refused" also loses the profile update below,
        // so there is no second way left, while "no address" succeeds through it.
        if (situation == "refused" || situation == "no address")
            backend.server().on("POST", "/getProfileImageUploadUrl", FakeResponse::json({ { "error", "down" } }, 500));
        if (situation == "refused")
            backend.server().on("PUT", "/updateUserInfo", FakeResponse::json({ { "error", "down" } }, 500));
        if (situation == "session lost") {
            backend.server().on("POST", "/getProfileImageUploadUrl", [&](const RecordedRequest&) {
                // Signs out before the 401 goes back, so the app finds no account to refresh with
                // when it handles the answer.
                f.auth->signOutLocally();
                return FakeResponse::json({ { "error", "expired" } }, 401);
            });
        }
        QTemporaryDir dir;
        // Larger than the 800 x 600 expected at the end, so the size checks prove that the picture
        // was scaled by two thirds before it was sent.
        QImage picture(1200, 900, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString file = dir.filePath(QStringLiteral("me.png"));
        QVERIFY(picture.save(file));
        auto picker = std::make_unique<FakeImagePicker>();
        // No file stands for a user who closed the picker. That is a normal outcome and shows no
        // message, unlike a picker that fails.
        picker->file = situation == "cancelled" ? std::nullopt : std::optional(file);
        picker->fails = situation == "picker fails";
        PluginRegistry::instance().registerPlugin(std::move(picker));

        // Wrapped around the navigator so that a snack bar raised by the sheet can be read back.
        ScaffoldMessenger messenger;
        RootNavigator root;
        messenger.setChild(&root.navigator);
        messenger.resize(400, 700);
        messenger.show();
        // Started and not awaited, because show() finishes when the sheet closes and the test has
        // to act on the open sheet first.
        auto shown = TaskTest::start(ProfilePhotoGateSheet::show(root.home));
        QTRY_VERIFY(root.navigator.topRoute()->isPopup());
        auto* sheet = qobject_cast<ProfilePhotoGateSheet*>(root.navigator.topRoute()->widget());
        QVERIFY(sheet);
        TaskTest::waitForTask(sheet->pickFromGallery());
        if (situation == "session lost") {
            // The refused token's refresh is refused too: the session is over, and the sign-in
            // screen takes the place of everything, the sheet included.
            QTRY_VERIFY(qobject_cast<UnifiedAuthScreen*>(root.navigator.currentScreen()));
            QCOMPARE(root.navigator.depth(), 1);
            // The caller of show() must still get an answer when the sheet is swept away, and that
            // answer is no photo.
            QVERIFY(!shown.finish());
            return;
        }
        QVERIFY(ServerTime::settle());
        // The task being done means that the sheet has closed. In the other situations it must
        // still be open here.
        QCOMPARE(shown.done(), closedWithPhoto);
        QWidget* bar = messenger.currentSnackBar();
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        // Having no snack bar counts as an empty text, so the rows without a message also check
        // that none is shown.
        QCOMPARE(label ? label->text() : QString(), snack);
        if (closedWithPhoto) {
            QVERIFY(shown.finish());
            const QString address = Preferences::instance().getString("profile_image_url").value_or(QString());
            if (situation == "no address") {
                // The kept photo is named after the id of the backend's account, so the id is
                // looked up there.
                const QString userId = backend.area<CognitoArea>().accountState(email)->userId;
                QCOMPARE(address, "local://profile_" + userId + ".jpg");
                const nlohmann::ordered_json sent
                    = backend.server().requestsTo("/updateUserInfo", "PUT").constLast().json();
                // Decoding what was sent proves that the inline field holds a whole, scaled
                // picture and not just some text.
                const QByteArray bytes
                    = QByteArray::fromBase64(sent.at("profile_picture_base64").get<QString>().toLatin1());
                QCOMPARE(QImage::fromData(bytes).size(), QSize(800, 600));
                return;
            }
            QVERIFY(address.startsWith(backend.baseUrl().toString()));
            // The stored address must lead to the very place the picture was put, so the upload is
            // looked up by that address's path.
            const RecordedRequest put = backend.server().requestsTo(QUrl(address).path(), "PUT").constFirst();
            QCOMPARE(QImage::fromData(put.body).size(), QSize(800, 600));
            return;
        }
        // Still open, with its buttons back.
        QVERIFY(!sheet->isUploading());
        QVERIFY(sheet->galleryButton()->isVisible());
        // Closing the sheet by hand ends the pending show(), which then reports that no photo was
        // added.
        root.navigator.pop();
        QVERIFY(!shown.finish());
    }
};

TALVIO_TEST_MAIN(TestConnectHome)
#include "tst_connect_home.moc"
