/*
 * Drives ConnectHomeController without real screens: the callbacks in ConnectHomeUi append a word
 * to steps, and those that ask a question answer at once from the rig's bool switches. The
 * constructor scripts the local server first and builds the controller last. A test then sets the
 * switches, may mark the gates as passed, calls startSearch() and reads steps, waits and joins().
 * The callbacks capture this, so a rig must stay where it was built.
 */
#pragma once

#include "app/core/session/user_session.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/utils/preferences.h"
#include "tests/connect/party_rig.h"

#include <QTest>

// HomeRig's constructor scripts no answer for this route, so a test that expects a join to be
// answered registers its own.
inline constexpr auto kJoin = "/video/matchmaking/join";

// Answers the status route here and serves the tests as a successful join: place 1 of 3, still
// waiting.
inline Json queuedStatus()
{
    return Json { { "status", "WAITING" }, { "queue_position", 1 }, { "queue_size", 3 } };
}

// The tab's logic with every screen it opens answered by the test: the steps it took, in order.
struct HomeRig {
    ApiTestFixture f;
    // Initialized after f because jwt() reads the current clock for the expiry time.
    const QString token = PartyRig::jwt();
    QStringList steps;
    // These switches are read when a callback runs, so a test may still set them after the rig is
    // built.
    bool wizardFinishes = true;
    bool photoAdded = true;
    bool guidelinesAccepted = true;
    bool continueHere = true;
    // The waiting screen hands over to a video room, which keeps the camera.
    bool roomTakesCamera = false;
    QList<MatchmakingWaitingOptions> waits;
    // Declared last and so destroyed first, while the server, the switches and the lists its
    // callbacks use still exist.
    std::unique_ptr<ConnectHomeController> controller;

    explicit HomeRig(bool signedIn = true)
    {
        FakeShortSoundPlayer::install();
        if (signedIn)
            PartyRig::signIn(token, QString::fromLatin1(PartyRig::kMe));
        f.server.on("GET", "/profile/onboarding-signals", FakeResponse::json(Json::object()));
        f.server.on("GET", "/getIntake", FakeResponse::json(Json::object()));
        f.server.on(
            "GET", "/video/successful-connection-count", FakeResponse::json({ { "successful_connections", 0 } }));
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::json(queuedStatus()));
        f.server.on("DELETE", "/video/matchmaking/leave", FakeResponse::json({ { "success", true } }));
        // The flag is process-wide, so it is put in a known state before the controller exists.
        setVideoChatFlowActive(false);
        ConnectHomeUi ui;
        // The phase is part of the step, so that "wizard:1" and "wizard:2" can be told apart in a
        // comparison.
        ui.pushIntakeWizard = [this](int phase) {
            steps << QStringLiteral("wizard:%1").arg(phase);
            return answer(wizardFinishes);
        };
        ui.showProfilePhotoGate = [this] {
            steps << "photo";
            return answer(photoAdded);
        };
        ui.showGuidelines = [this] {
            steps << "guidelines";
            return answer(guidelinesAccepted);
        };
        ui.showPermissionsDialog = [this] { steps << "permissions"; };
        ui.showSnackBar = [this](const QString& text, qint64) { steps << "snack:" + text; };
        ui.playPing = [this] {
            steps << "ping";
            return done();
        };
        ui.pushWaitingScreen = [this](MatchmakingWaitingOptions options, MatchmakingService* service) {
            steps << "waiting";
            waits << options;
            // This callback owns the raw pointer it is handed. No screen takes it here, so it is
            // deleted on the spot.
            delete service;
            // The waiting screen lets the camera go when the user leaves it.
            if (!roomTakesCamera)
                setVideoChatFlowActive(false);
            return done();
        };
        ui.pushPartyLobby = [this](QString intent) {
            steps << "party:" + intent;
            return done();
        };
        ui.showMatchmakingUnavailable = [this] {
            steps << "unavailable";
            return done();
        };
        ui.askAlreadySearching = [this] {
            steps << "alreadySearching";
            return answer(continueHere);
        };
        ui.showSessionExpired = [this] {
            steps << "sessionExpired";
            return done();
        };
        ui.releaseCamera = [this] { steps << "release"; };
        ui.startCamera = [this] { steps << "camera"; };
        // Left out of steps, so the expected lists need no entry for it.
        ui.setCameraStarting = [](bool) {};
        controller = std::make_unique<ConnectHomeController>(std::move(ui));
    }

    // Runs to its end without suspending, so the flow does not have to wait for a person.
    static QCoro::Task<bool> answer(bool value) { co_return value; }
    static QCoro::Task<> done() { co_return; }

    // Appends the signed-in user's id: "intake_phase1_complete_" becomes
    // "intake_phase1_complete_user-me".
    static QString userKey(const char* prefix) { return QString::fromLatin1(prefix) + PartyRig::kMe; }
    // A user who has passed every gate before.
    void passedGatesBefore()
    {
        Preferences& p = Preferences::instance();
        p.setBool(userKey("intake_phase1_complete_"), true);
        p.setBool(userKey("intake_phase2_complete_"), true);
        p.setString(QStringLiteral("profile_image_url"), QStringLiteral("https://photos.example/me.jpg"));
        p.setBool(QStringLiteral("general_guidelines_acknowledged"), true);
        // Comes last so that the controller loads the values stored just above.
        TaskTest::waitForTask(controller->loadPreferences());
    }

    void startSearch(const QString& intent, bool solo, std::optional<QString> mode)
    {
        controller->selectIntent(intent);
        // The sub-options must have taken the place of the categories before a search starts, so
        // the clock runs through the transition first.
        QVERIFY2(ServerTime::run(f.clock, ConnectHomeController::kPhaseTransitionMs),
            "the local server did not answer in time");
        auto flow = TaskTest::start(controller->startMatchFlow(solo, std::move(mode)));
        // The limit is 20 seconds of the virtual clock, not of real time.
        QVERIFY2(ServerTime::runUntil(
                     f.clock, [&] { return flow.done(); }, 20'000),
            "the search did not start");
        flow.finish();
    }

    // Bodies come in the order they were sent, so the list shows both how many joins there were
    // and how a retry differed.
    QList<Json> joins() const
    {
        QList<Json> bodies;
        for (const RecordedRequest& r : f.server.requestsTo(QString::fromLatin1(kJoin), "POST"))
            bodies << r.json();
        return bodies;
    }
};
