/*
 * Puts the call controller through whole call lifetimes, from the join request to disposal, with a
 * rig that stands in for backend, meeting, network and clock. Each test builds its own rig, brings
 * the call to the wanted point, feeds in attendees, network changes or messages, and advances the
 * clock. It then compares the controller's state with the rig's counters of callbacks,
 * notifications and camera or mute toggles. Joins and toggles are tasks that wait on the virtual
 * clock, so a test has to run them to their end before it checks their results. A countdown that
 * has not run reads 120 s, from which the expected durations are worked out.
 */
#include "app/utils/flag_notifier.h"
#include "tests/call/call_room_rig.h"
#include "tests/support/test_registration.h"

#include <QTest>

using namespace std::chrono_literals;

// The native call's controller over the fake backend and the scripted meeting client, all on the
// virtual clock: joining and its failures, the countdown, the partner, the video health check,
// the connection and the reconnecting state, and teardown.
class TestVideoRoomController : public QObject {
    Q_OBJECT

public:
    // Situations for the countdown table. They mix phases of the join, states of the connection
    // and kinds of call, because any of these can hold the countdown back.
    enum CallState { joining, joinFailed, reconnecting, qualityDisconnected, dmCall, unlimited, mock, healthy };
    // Q_ENUM registers the enum with the meta-object system, so it can serve as a QTest column
    // type without a separate declaration.
    Q_ENUM(CallState)
    enum GoneDuring { backendRequest, engineJoin, settlingAfterJoin, cameraToggle, unmuting };
    // The registration also lets the data function below turn the enumerators into row names.
    Q_ENUM(GoneDuring)

private slots:
    // ---- joining ----

    void joinsAndStartsTheCall_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::newRow("video call") << false;
        QTest::newRow("audio-only call") << true;
    }

    void joinsAndStartsTheCall()
    {
        QFETCH(bool, audioOnly);
        CallRoomRig rig({ .isAudioOnly = audioOnly });
        // Only starts the join and leaves it pending, so that the joining flag can be seen while
        // it is set.
        rig.startJoin();
        QVERIFY(rig.controller->isJoiningChime());

        QVERIFY(rig.finishJoin());

        QCOMPARE(rig.api.server.requests().first().body, QByteArray(R"({"room_id":"room-42"})"));
        QCOMPARE(rig.api.server.requests().first().header("Authorization"), QByteArray("Bearer id-token-1"));
        // An audio-only call never turns the camera on and shows it off.
        QCOMPARE(rig.meeting->toggleVideoCount, audioOnly ? 0 : 1);
        // The shown flags and the engine have to agree at the end of the join: camera on only for
        // a video call, microphone on and the own attendee unmuted in both.
        QCOMPARE(rig.controller->isVideoEnabled(), !audioOnly);
        QVERIFY(rig.controller->isMicEnabled());
        QCOMPARE(rig.meeting->localAttendee()->isMuted, false);
        // The join itself has the room start its timer, once; the test never calls startCallTimer.
        QCOMPARE(rig.timerStarts, 1);
        QCOMPARE(rig.countLines("🎥 VideoRoomController: Chime connected successfully"), 1);
        QCOMPARE(rig.countLines("🎙️ VideoRoomController: Audio-only call — skipping video enable"),
            audioOnly ? 1 : 0);
        // The countdown runs from the call's start.
        rig.clock().advance(3000);
        // 120 s less the three seconds just advanced.
        QCOMPARE(rig.controller->callDuration(), 117s);
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("backendStatus");
        QTest::addColumn<bool>("engineRefuses");
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QString>("callStartFailure");
        QTest::addColumn<QString>("error");
        QTest::newRow("backend refuses") << 500 << false << false << ""
                                         << "Failed to join room";
        // The backend accepts here, so the failure comes from the meeting. The same refusal gives
        // a different text for a video call and an audio-only one.
        QTest::newRow("meeting refuses video") << 200 << true << false << ""
                                               << "Failed to connect to video";
        QTest::newRow("meeting refuses audio") << 200 << true << true << ""
                                               << "Failed to connect to audio";
        // Backend and meeting both succeed in this row. The error is raised when the room starts
        // the call, and its text is shown unchanged.
        QTest::newRow("other error") << 200 << false << false << "room went away"
                                     << "room went away";
    }

    void failureTexts()
    {
        QFETCH(int, backendStatus);
        QFETCH(bool, engineRefuses);
        QFETCH(bool, audioOnly);
        QFETCH(QString, callStartFailure);
        QFETCH(QString, error);
        CallRoomRig rig({ .isAudioOnly = audioOnly });
        if (backendStatus != 200)
            rig.api.server.on("POST", "/video/room/join", FakeResponse::json({ { "error", "busy" } }, backendStatus));
        if (engineRefuses) {
            using Outcome = FakeMeetingClient::JoinOutcome;
            // Three refusals are queued, so a join that tries again, up to three attempts in all,
            // is still refused.
            rig.meeting->joinOutcomes = { Outcome { .kind = Outcome::refused }, Outcome { .kind = Outcome::refused },
                Outcome { .kind = Outcome::refused } };
        }
        if (!callStartFailure.isEmpty())
            rig.callStartFailure = callStartFailure;

        QVERIFY(!rig.join());

        // The error text is set and the joining flag cleared together; a room that still showed
        // joining would hide the failure.
        QCOMPARE(rig.controller->chimeError(), std::optional<QString>(error));
        QVERIFY(!rig.controller->isJoiningChime());
        // No monitor runs after a failed join, and the countdown does not run down.
        rig.controller->startCallTimer();
        // A minute is well past the 30 s that a joined call waits for its partner, so a monitor
        // left running would show up as a join timeout. The timer was started by hand just before,
        // yet the duration stays at 120 s.
        rig.clock().advance(60'000);
        QCOMPARE(rig.joinTimeouts, 0);
        QCOMPARE(rig.controller->callDuration(), 120s);
        if (!callStartFailure.isEmpty())
            QCOMPARE(rig.countLines("🎥 VideoRoomController: Chime error: room went away"), 1);
    }

    // A room that goes away during any wait of the join ends it quietly: no field changes, no
    // notification, no callback and no monitor afterwards.
    void screenGoneMidJoin_data()
    {
        QTest::addColumn<GoneDuring>("gone");
        QTest::addColumn<bool>("disposed");
        // Five waits times two ways of going away make ten rows. A new enumerator has to be added
        // to this list and to the switch in the test.
        for (GoneDuring gone : { backendRequest, engineJoin, settlingAfterJoin, cameraToggle, unmuting }) {
            const QByteArray name = QMetaEnum::fromType<GoneDuring>().valueToKey(gone);
            QTest::newRow(name + " (unmounted)") << gone << false;
            QTest::newRow(name + " (disposed)") << gone << true;
        }
    }

    void screenGoneMidJoin()
    {
        QFETCH(GoneDuring, gone);
        QFETCH(bool, disposed);
        CallRoomRig rig;
        // The delays of one second hold the engine join and the toggles open, so the room can go
        // away in the middle of them.
        rig.meeting->joinOutcomes = { FakeMeetingClient::JoinOutcome { .delayMs = 1000 } };
        rig.meeting->toggleDelayMs = 1000;
        rig.startJoin();
        // Each case stops once the wait it is named after has begun. For backendRequest that is
        // right after startJoin, with nothing further run.
        switch (gone) {
        case backendRequest:
            break;
        case engineJoin:
            // A recorded join time means that the attempt has begun, while its 1000 ms are still
            // running.
            QVERIFY(rig.runUntil([&] { return !rig.meeting->joinTimes.isEmpty(); }));
            break;
        case settlingAfterJoin:
            // The engine is connected, but the controller has not turned the camera on yet.
            QVERIFY(rig.runUntil([&] { return rig.controller->chimeService()->isConnected(); }));
            break;
        case cameraToggle:
            // The count goes up as the toggle begins, and toggleDelayMs keeps it unfinished.
            QVERIFY(rig.runUntil([&] { return rig.meeting->toggleVideoCount == 1; }));
            break;
        case unmuting:
            QVERIFY(rig.runUntil([&] { return rig.meeting->toggleMuteCount == 1; }));
            break;
        }
        // The join has already notified and perhaps toggled by now, so the checks below compare
        // with these values and not with zero.
        const int notifications = rig.notifications;
        const int toggles = rig.meeting->toggleVideoCount + rig.meeting->toggleMuteCount;
        // The two ways of going away: the controller is disposed, or it lives on while its room
        // reports itself as no longer mounted.
        if (disposed)
            rig.controller->dispose();
        else
            rig.mounted = false;

        // Longer than all the scripted delays together and the 30 s wait for a partner, so
        // anything that could still run has had its turn.
        rig.clock().advance(60'000);

        // The task must come to its end and not hang on a wait nobody will finish.
        QVERIFY(rig.joining->done());
        QCOMPARE(rig.notifications, notifications);
        // Still true, because after the room has gone the controller writes no field, not even to
        // clear this flag.
        QCOMPARE(rig.controller->isJoiningChime(), true);
        QCOMPARE(rig.controller->chimeError(), std::nullopt);
        QCOMPARE(rig.timerStarts, 0);
        QCOMPARE(rig.joinTimeouts, 0);
        // A room that goes away before the camera toggle must not have its camera turned on later.
        QCOMPARE(rig.meeting->toggleVideoCount + rig.meeting->toggleMuteCount, toggles);
        QCOMPARE(rig.countLines("🎥 VideoRoomController: Chime connected successfully"), 0);
        QCOMPARE(rig.countLines("🎥 VideoRoomController: Chime error"), 0);
        // A disposed controller's engine leaves a meeting it joined.
        if (disposed && gone != backendRequest)
            QVERIFY(!rig.meeting->isActive());
    }

    void secondJoinWhileJoiningOnlyLogs()
    {
        CallRoomRig rig;
        rig.startJoin();
        auto second = TaskTest::start(rig.controller->initializeChime());
        // Done without any advance of the clock: the second call returns at once and does not wait
        // for the first join.
        QVERIFY(second.done());
        QVERIFY(rig.runUntil([&] { return rig.joining->done(); }));
        // One request for two calls, so the second did not reach the backend.
        QCOMPARE(rig.api.server.requestCount(), 1);
        QCOMPARE(rig.countLines("⚠️ VideoRoomController: Chime already initializing, skipping"), 1);
    }

    // ---- countdown ----

    // Whether the countdown may run down in each state, and what is left 5 s after the state began
    // (the states that follow a healthy call begin 3 s into it).
    void countdownGating_data()
    {
        QTest::addColumn<CallState>("state");
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<int>("left");
        QTest::newRow("joining") << joining << false << 120;
        QTest::newRow("join failed") << joinFailed << false << 120;
        // 120 s less the 3 s that ran before the connection was lost; the next 5 s do not count.
        QTest::newRow("reconnecting") << reconnecting << false << 117;
        QTest::newRow("quality disconnected") << qualityDisconnected << false << 117;
        // Stays at 120 although this call is joined and 3 s pass before the check, since a call
        // between friends has no countdown.
        QTest::newRow("call between friends") << dmCall << false << 120;
        QTest::newRow("unlimited") << unlimited << false << 117;
        // A mock call has no join and no 3 s lead, so only the last 5 s come off.
        QTest::newRow("mock") << mock << true << 115;
        // 120 less the 3 s of lead and the 5 s of the check.
        QTest::newRow("healthy call") << healthy << true << 112;
    }

    void countdownGating()
    {
        QFETCH(CallState, state);
        QFETCH(bool, healthy);
        QFETCH(int, left);
        // The rig is told not to stop the countdown on reconnecting, so what holds it back in that
        // row is the controller's own health test.
        CallRoomRig rig(
            { .real = state != mock, .isDMCall = state == dmCall, .stopsCountdownWhenReconnecting = false });
        // The first switch brings the call to its starting point, the second puts the joined call
        // into its special state. States missing from the first take the default: a finished join
        // and 3 s of call.
        switch (state) {
        case joining:
            // A delay of a minute outlasts the 5 s below, so the join is still pending at the
            // final check.
            rig.meeting->joinOutcomes = { FakeMeetingClient::JoinOutcome { .delayMs = 60'000 } };
            rig.startJoin();
            QVERIFY(rig.runUntil([&] { return !rig.meeting->joinTimes.isEmpty(); }));
            break;
        case joinFailed:
            rig.api.server.on("POST", "/video/room/join", FakeResponse::json({}, 404));
            QVERIFY(!rig.join());
            break;
        case mock:
            break;
        default:
            QVERIFY(rig.join());
            rig.clock().advance(3000);
            break;
        }
        switch (state) {
        case reconnecting:
            rig.connectivity().change({ ConnectivityResult::none });
            QVERIFY(rig.controller->isReconnecting());
            break;
        case qualityDisconnected:
            // The network is gone and the reconnecting state was ended by hand (the debug menu).
            rig.connectivity().change({ ConnectivityResult::none });
            rig.controller->stopReconnecting();
            QCOMPARE(rig.controller->connectionQuality(), VideoRoomController::ConnectionQuality::disconnected);
            break;
        case unlimited:
            rig.controller->isUnlimited = true;
            break;
        default:
            break;
        }

        QCOMPARE(rig.controller->isCallHealthyForTimer(), healthy);
        // In the healthy row the countdown is already running. Starting it again must not add a
        // second tick, which would leave 107 s and not 112.
        rig.controller->startCallTimer();
        rig.clock().advance(5000);
        QCOMPARE(rig.controller->callDuration(), std::chrono::seconds(left));
    }

    // Reconnecting stops the countdown; the restored connection starts it from what was left.
    void countdownResumesAfterReconnecting()
    {
        CallRoomRig rig;
        QVERIFY(rig.join());
        rig.clock().advance(10'000);
        QCOMPARE(rig.controller->callDuration(), 110s);
        rig.connectivity().change({ ConnectivityResult::none });
        // Twenty seconds offline cost nothing: the duration is still 110 s.
        rig.clock().advance(20'000);
        QCOMPARE(rig.controller->callDuration(), 110s);
        rig.connectivity().change({ ConnectivityResult::wifi });
        rig.clock().advance(4000);
        // 110 s less the 4 s since the network came back; neither the offline time nor a fresh 120
        // s enters into it.
        QCOMPARE(rig.controller->callDuration(), 106s);
    }

    void timesUpOnce()
    {
        CallRoomRig rig({ .real = false });
        rig.controller->startCallTimer();
        // 120 ticks bring the duration to 0 without the callback. It comes with the next tick, at
        // 121 s.
        rig.clock().advance(120'000);
        QCOMPARE(rig.controller->callDuration(), 0s);
        QCOMPARE(rig.timesUp, 0);
        rig.clock().advance(1000);
        QCOMPARE(rig.timesUp, 1);
        // After time is up the callback is not repeated and the duration does not fall below 0.
        rig.clock().advance(30'000);
        QCOMPARE(rig.timesUp, 1);
        QCOMPARE(rig.controller->callDuration(), 0s);
    }

    void countdownNeverStartsForFriends()
    {
        CallRoomRig rig({ .isDMCall = true });
        QVERIFY(rig.join());
        // The room is still asked to start its timer after the join; it is the countdown behind it
        // that does not run.
        QCOMPARE(rig.timerStarts, 1);
        // More than the 121 s after which another call would have reported that time is up.
        rig.clock().advance(200'000);
        QCOMPARE(rig.controller->callDuration(), 120s);
        QCOMPARE(rig.timesUp, 0);
    }

    // ---- partner ----

    void partnerJoinsThenLeaves()
    {
        CallRoomRig rig;
        QVERIFY(rig.join());
        // The own attendee is already in the meeting, so it must not be taken for the partner.
        QVERIFY(!rig.controller->partnerJoined());
        rig.meeting->putAttendee(CallRoomRig::partner());
        QVERIFY(rig.controller->partnerJoined());
        QVERIFY(!rig.controller->partnerLeft());

        rig.meeting->removeAttendee(QStringLiteral("partner-1"));
        QVERIFY(rig.controller->partnerLeft());
        QCOMPARE(rig.partnerLeftCalls, 1);

        // Later maps are ignored.
        rig.meeting->putAttendee(CallRoomRig::partner());
        // Once the partner has left, that is final: a return and a second leaving do not call the
        // room again.
        rig.meeting->removeAttendee(QStringLiteral("partner-1"));
        QCOMPARE(rig.partnerLeftCalls, 1);
        // The partner did come, so the 30 s wait for one must not fire afterwards.
        rig.clock().advance(60'000);
        QCOMPARE(rig.joinTimeouts, 0);
    }

    void partnerJoinTimeout_data()
    {
        QTest::addColumn<bool>("dm");
        QTest::addColumn<int>("partnerAtMs"); // -1: never
        QTest::addColumn<int>("timeouts");
        QTest::newRow("nobody comes") << false << -1 << 1;
        QTest::newRow("nobody comes, call between friends") << true << -1 << 1;
        // The arrival lies inside the 30 s limit and cancels the timeout.
        QTest::newRow("partner at 20 s") << false << 20'000 << 0;
    }

    void partnerJoinTimeout()
    {
        QFETCH(bool, dm);
        QFETCH(int, partnerAtMs);
        QFETCH(int, timeouts);
        CallRoomRig rig({ .isDMCall = dm });
        QVERIFY(rig.join());
        if (partnerAtMs >= 0) {
            rig.clock().advance(partnerAtMs);
            rig.meeting->putAttendee(CallRoomRig::partner());
        }
        // Brings every row to 29 s after the join. With the partner at 20'000 this adds 9'000; for
        // -1 the max turns the value into 0 and the full 29'000 remain.
        rig.clock().advance(29'000 - std::max(partnerAtMs, 0));
        QCOMPARE(rig.joinTimeouts, 0);
        // 30.1 s after the join, just past the limit.
        rig.clock().advance(1'100);
        QCOMPARE(rig.joinTimeouts, timeouts);
        // A timeout is reported once, however long the call stays empty.
        rig.clock().advance(120'000);
        QCOMPARE(rig.joinTimeouts, timeouts);
    }

    // ---- video health ----

    // A problem seen at three checks in a row (5 s apart) repairs the video; a healthy check in
    // between starts the count again.
    void videoHealthCheck_data()
    {
        QTest::addColumn<bool>("ownProblem");
        QTest::addColumn<bool>("healthyCheckBetween");
        QTest::addColumn<int>("cameraToggles");
        QTest::addColumn<int>("refreshKey");
        // The own tile is repaired by switching the camera off and on, hence 2 toggles.
        QTest::newRow("own tile missing") << true << false << 2 << 0;
        // The partner's camera is out of reach, so the repair only raises the refresh key of the
        // shown video.
        QTest::newRow("partner tile missing") << false << false << 0 << 1;
        QTest::newRow("own tile back after two checks") << true << true << 0 << 0;
        QTest::newRow("partner tile back after two checks") << false << true << 0 << 0;
    }

    void videoHealthCheck()
    {
        QFETCH(bool, ownProblem);
        QFETCH(bool, healthyCheckBetween);
        QFETCH(int, cameraToggles);
        QFETCH(int, refreshKey);
        CallRoomRig rig;
        QVERIFY(rig.join());
        rig.meeting->putAttendee(CallRoomRig::partner());
        // Copied while the tile is still there, since mendVideo puts this very attendee back.
        const MeetingAttendee ownWithTile = *rig.meeting->localAttendee();
        const auto breakVideo = [&] {
            if (ownProblem) {
                MeetingAttendee own = ownWithTile;
                // Only the tile goes; the copy keeps its other fields, so the camera still counts
                // as on. An own attendee with the camera off would have no reason to show a tile.
                own.videoTileId.reset();
                rig.meeting->putAttendee(own);
            } else {
                rig.meeting->putAttendee(CallRoomRig::partner(QStringLiteral("partner-1"), true, std::nullopt));
            }
        };
        const auto mendVideo = [&] { rig.meeting->putAttendee(ownProblem ? ownWithTile : CallRoomRig::partner()); };
        // The join has toggled the camera once already, so the repair is counted from here.
        const int togglesBefore = rig.meeting->toggleVideoCount;

        breakVideo();
        rig.clock().advance(10'000); // two checks
        QCOMPARE(rig.countLines("🏥 VideoHealthCheck: Issue detected (attempt 2/3)"), 1);
        if (healthyCheckBetween) {
            mendVideo();
            rig.clock().advance(5000);
            QCOMPARE(rig.countLines("🏥 VideoHealthCheck: Video recovered, resetting failure count"), 1);
            breakVideo();
            // The count stands at 2 again, one short of a repair. Without the reset, these checks
            // would have carried the earlier 2 past 3 and toggled the camera or raised the key.
            rig.clock().advance(10'000); // two more: the count starts again
        } else {
            // The third check in a row reaches the limit and starts the repair.
            rig.clock().advance(5000);
            QCOMPARE(rig.countLines("🏥 VideoHealthCheck: Max retries reached, attempting video recovery..."), 1);
        }
        // Leaves time for the repair, whose off and on are separate waits, to finish before the
        // counts are compared.
        rig.clock().advance(1000);

        QCOMPARE(rig.meeting->toggleVideoCount - togglesBefore, cameraToggles);
        QCOMPARE(rig.controller->partnerVideoRefreshKey(), refreshKey);
        if (cameraToggles > 0) {
            // Off and on again: the camera shows a new tile.
            QVERIFY(rig.meeting->localAttendee()->videoTileId.has_value());
            QVERIFY(rig.controller->isVideoEnabled());
        }
    }

    // ---- connection ----

    void reconnectingWhileOffline()
    {
        CallRoomRig rig;
        QVERIFY(rig.join());
        rig.connectivity().change({ ConnectivityResult::none });
        QVERIFY(rig.controller->isReconnecting());
        QVERIFY(!rig.controller->isOnline());
        QCOMPARE(rig.reconnectingCalls, 1);
        QCOMPARE(rig.controller->reconnectingSeconds(), 0);
        rig.clock().advance(3000);
        // The seconds start at 0 with the loss and go up by one per second of the virtual clock.
        QCOMPARE(rig.controller->reconnectingSeconds(), 3);

        // The engine's quality recovers while the network is still reported offline: the state
        // stays until the network returns.
        rig.clock().advance(9000);
        QCOMPARE(rig.controller->connectionQuality(), VideoRoomController::ConnectionQuality::fair);
        QVERIFY(rig.controller->isReconnecting());
        // 3 s and 9 s since the loss: the recovered quality did not restart the count.
        QCOMPARE(rig.controller->reconnectingSeconds(), 12);
        QCOMPARE(rig.restored, 0);

        // Another kind of network than the wifi used elsewhere; it ends the reconnecting state
        // just as well.
        rig.connectivity().change({ ConnectivityResult::ethernet });
        QVERIFY(!rig.controller->isReconnecting());
        QCOMPARE(rig.controller->reconnectingSeconds(), 0);
        // The quality was fair a moment ago, so the return of the network sets it anew.
        QCOMPARE(rig.controller->connectionQuality(), VideoRoomController::ConnectionQuality::excellent);
        QCOMPARE(rig.restored, 1);
        // Shows that the counting has stopped and was not merely set back to 0, and that the state
        // is not entered a second time.
        rig.clock().advance(5000);
        QCOMPARE(rig.controller->reconnectingSeconds(), 0);
        QCOMPARE(rig.reconnectingCalls, 1);
    }

    // ---- extensions ----

    void extensionMessage_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("unlimitedPaid");
        // coverBoth decides between the two flags: true sets extended, anything else that is well
        // formed sets committed. The last column depends on the type alone.
        QTest::newRow("covers both") << R"({"extensionType":"fifteenMinutes","coverBoth":true})" << true << false
                                     << false;
        QTest::newRow("own only") << R"({"extensionType":"fifteenMinutes","coverBoth":false})" << false << true
                                  << false;
        QTest::newRow("unlimited for both")
            << R"({"extensionType":"unlimited","coverBoth":true})" << true << false << true;
        // An absent coverBoth reads as false, so the partner has only paid for their own side, but
        // the payment for unlimited is still noted.
        QTest::newRow("no cover given") << R"({"extensionType":"unlimited"})" << false << true << true;
        // A member of another kind fails before anything changes.
        QTest::newRow("type of another kind") << R"({"extensionType":7,"coverBoth":true})" << false << false << false;
        QTest::newRow("cover of another kind")
            << R"({"extensionType":"unlimited","coverBoth":"yes"})" << false << false << false;
        QTest::newRow("null members read as absent")
            << R"({"extensionType":"fifteenMinutes","coverBoth":null})" << false << true << false;
    }

    void extensionMessage()
    {
        QFETCH(QString, data);
        QFETCH(bool, extended);
        QFETCH(bool, committed);
        QFETCH(bool, unlimitedPaid);
        CallRoomRig rig({ .real = false });
        int heard = 0;
        // Both notifiers feed one counter, so a message that set both flags, or one of them twice,
        // would show as 2.
        connect(&rig.controller->partnerExtendedNotifier(), &FlagNotifier::valueChanged, [&] { ++heard; });
        connect(&rig.controller->partnerCommittedNotifier(), &FlagNotifier::valueChanged, [&] { ++heard; });

        // A well formed message sets exactly one flag, so a row that expects neither is one that
        // must throw.
        const bool wellFormed = extended || committed;
        if (wellFormed)
            rig.controller->handleExtensionMessage(WireJson::parse(data));
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, rig.controller->handleExtensionMessage(WireJson::parse(data)));

        // These checks also hold after the exception: the members have to be read before a flag is
        // set, or a bad message would leave half of its effect behind.
        QCOMPARE(rig.controller->partnerExtendedNotifier().value(), extended);
        QCOMPARE(rig.controller->partnerCommittedNotifier().value(), committed);
        QCOMPARE(rig.controller->partnerPaidForUnlimited, unlimitedPaid);
        QCOMPARE(heard, wellFormed ? 1 : 0);
        // The flags are told through their own notifiers, and the controller's general
        // notification stays silent.
        QCOMPARE(rig.notifications, 0);
    }

    void extensionSheetGate()
    {
        CallRoomRig mock({ .real = false });
        // A mock call needs neither a join nor a partner for the sheet; only a sheet that is
        // already open blocks it.
        QVERIFY(mock.controller->canShowExtensionModal());
        mock.controller->isExtensionModalOpen = true;
        QVERIFY(!mock.controller->canShowExtensionModal());

        CallRoomRig rig;
        rig.startJoin();
        // A real call has to meet all the conditions, which the steps below fulfil one after the
        // other: the join finished, then a partner present. Losing the network closes the gate
        // again.
        QVERIFY(!rig.controller->canShowExtensionModal());
        QVERIFY(rig.runUntil([&] { return rig.joining->done(); }));
        QVERIFY(!rig.controller->canShowExtensionModal()); // alone in the meeting
        rig.meeting->putAttendee(CallRoomRig::partner());
        QVERIFY(rig.controller->canShowExtensionModal());
        rig.connectivity().change({ ConnectivityResult::none });
        QVERIFY(!rig.controller->canShowExtensionModal());
    }

    // ---- toggles ----

    void mockTogglesFlipTheShownFlags()
    {
        CallRoomRig rig({ .real = false });
        // For a mock call this returns without a request and without creating an engine, which is
        // why chimeService is null below.
        TaskTest::waitForTask(rig.controller->initializeChime());
        QCOMPARE(rig.api.server.requestCount(), 0);
        QCOMPARE(rig.controller->chimeService(), nullptr);
        // Both flags start as on, so one toggle each turns them off. Each toggle notifies once,
        // and neither touches the meeting client.
        TaskTest::waitForTask(rig.controller->toggleAudio());
        TaskTest::waitForTask(rig.controller->toggleVideo());
        QVERIFY(!rig.controller->isMicEnabled());
        QVERIFY(!rig.controller->isVideoEnabled());
        QCOMPARE(rig.notifications, 2);
        QCOMPARE(rig.meeting->toggleMuteCount + rig.meeting->toggleVideoCount, 0);
    }

    void realTogglesFollowTheEngine()
    {
        CallRoomRig rig;
        QVERIFY(rig.join());
        auto toggling = TaskTest::start(rig.controller->toggleVideo());
        // A real toggle waits for the engine, so it is run to its end before the flag is read.
        QVERIFY(rig.runUntil([&] { return toggling.done(); }));
        QVERIFY(!rig.controller->isVideoEnabled());
        // Checks the engine's own attendee beside the shown flag, since the flag alone could
        // change without the camera.
        QVERIFY(!rig.meeting->localAttendee()->isVideoOn);
        auto muting = TaskTest::start(rig.controller->toggleAudio());
        QVERIFY(rig.runUntil([&] { return muting.done(); }));
        QVERIFY(!rig.controller->isMicEnabled());
        QVERIFY(rig.meeting->localAttendee()->isMuted);
    }

    // ---- teardown ----

    // Disposed mid-call with every timer running, the controller hears nothing more: no tick,
    // no attendee map, no network change and no data message reaches it or its room.
    void disposeStopsEverything()
    {
        // The countdown is not stopped on reconnecting, so its timer is still alive when the
        // controller is disposed.
        CallRoomRig rig({ .stopsCountdownWhenReconnecting = false });
        QVERIFY(rig.join());
        // The partner has no tile, which gives the health check a problem that it would go on
        // logging after disposal.
        rig.meeting->putAttendee(CallRoomRig::partner(QStringLiteral("partner-1"), true, std::nullopt));
        rig.clock().advance(3000);
        rig.connectivity().change({ ConnectivityResult::none });
        rig.clock().advance(2000);
        QVERIFY(rig.controller->isReconnecting());
        // Lines written before disposal are allowed; the check at the end asks only that none are
        // added.
        const int logLines = int(rig.log.linesStartingWith("🏥").size() + rig.log.linesStartingWith("👥").size());

        // The timer and the extension state have a teardown of their own, done here before the
        // controller itself is disposed.
        rig.controller->disposeTimerAndExtension();
        rig.controller->dispose();
        QCOMPARE(rig.controller->chimeService(), nullptr);
        const int notifications = rig.notifications;
        // Each of these events would reach a live controller: the network would count as restored,
        // the partner as gone, and the chat message would go to the room.
        rig.connectivity().change({ ConnectivityResult::wifi });
        rig.meeting->removeAttendee(QStringLiteral("partner-1"));
        rig.meeting->deliver({ QStringLiteral("partner-1"), QStringLiteral("user-partner-1"),
            QStringLiteral(R"({"type":"chat","data":{"message":"hi"},"timestamp":1})") });
        rig.clock().advance(120'000);

        QCOMPARE(rig.notifications, notifications);
        // The two seconds from the loss of the network to disposal; the value stays as it was and
        // is not set back.
        QCOMPARE(rig.controller->reconnectingSeconds(), 2);
        // Only the first 3 s count. The 2 s offline were held back, and the 120 s after disposal
        // have no timer left.
        QCOMPARE(rig.controller->callDuration(), 117s);
        QCOMPARE(rig.restored, 0);
        QCOMPARE(rig.partnerLeftCalls, 0);
        QCOMPARE(rig.timesUp, 0);
        QVERIFY(rig.dataMessages.isEmpty());
        QCOMPARE(int(rig.log.linesStartingWith("🏥").size() + rig.log.linesStartingWith("👥").size()), logLines);
        // Disposal also takes the engine out of the meeting, so no call stays open behind a closed
        // room.
        QVERIFY(!rig.meeting->isActive());
    }
};

// Runs without a GUI, since the controller is tested through its state and callbacks alone.
TALVIO_TEST_GUILESS_MAIN(TestVideoRoomController)
#include "tst_video_room_controller.moc"
