#include "app/features/connect/peep_web_view.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/video_frame_sink.h"
#include "app/platform/web_meeting/web_meeting_client.h"
#include "app/services/call/chime_service.h"
#include "host/meeting_page/web_engine_meeting_page.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/web_view/meeting_page_rig.h"
#include "tests/web_view/web_view_environment.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

[[maybe_unused]] const bool withoutDevicesEnvironment = prepareWebViewEnvironment();

// The stand-in SDK's made-up meeting, joined as the fake backend hands it out.
MeetingJoinInfo withoutDevicesJoinInfo()
{
    return MeetingJoinInfo {
        .meeting = { .meetingId = QStringLiteral("m-9"),
            .externalMeetingId = QStringLiteral("room-9"),
            .mediaRegion = QStringLiteral("us-east-1"),
            .audioHostUrl = QStringLiteral("audio.meetings.fake-backend.test:3478"),
            .audioFallbackUrl = QStringLiteral("wss://audio.meetings.fake-backend.test:443/calls/m-9"),
            .signalingUrl = QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-9"),
            .turnControlUrl = QStringLiteral("https://turn.meetings.fake-backend.test/v2/turn_sessions") },
        .attendee = { .externalUserId = QStringLiteral("user-self"),
            .attendeeId = QStringLiteral("self-attendee"),
            .joinToken = QStringLiteral("no-devices-token") },
    };
}

// The value of a script in page; none when it did not answer in time.
std::optional<QVariant> withoutDevicesEvaluate(QWebEnginePage* page, const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    (void)QTest::qWaitFor([&] { return result->has_value(); }, 10'000);
    return *result;
}

// The kinds of media device the page's web engine offers, as "videoinput,audioinput".
QString deviceKinds(QWebEnginePage* page)
{
    withoutDevicesEvaluate(page,
        QStringLiteral("window.__kinds = null; navigator.mediaDevices.enumerateDevices().then("
                       "l => window.__kinds = l.map(d => d.kind).filter(k => k.endsWith('input')).join(','))"));
    std::optional<QVariant> kinds;
    (void)QTest::qWaitFor(
        [&] {
            kinds = withoutDevicesEvaluate(page, QStringLiteral("window.__kinds"));
            return kinds && !kinds->isNull();
        },
        10'000);
    return kinds ? kinds->toString() : QStringLiteral("unknown");
}

} // namespace

// A machine without a camera and a microphone, as many desktops are: the web engine runs without
// its synthetic devices. The desktop room's meeting page and the meeting client still join, show
// the camera as off and stay muted, and receive the partner's picture and sound; a meeting page
// killed in a call is a lost connection that the call engine rejoins.
class TestMeetingWithoutDevices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No "--use-fake-device-for-media-stream": the web engine reads its flags when it starts,
        // which is after this.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void meetingPageJoinsWithoutDevices()
    {
        MeetingPageRig rig(QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1"));
        QSignalSpy missing(rig.controller.get(), &DesktopVideoRoomController::microphoneMissing);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->jsReady(), 30'000);
        QCOMPARE(deviceKinds(rig.webPage()), QString());

        // Joined all the same: no browser fallback, no error.
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isInCall(), 15'000);
        QCOMPARE(rig.controller->errorMessage(), std::nullopt);
        QCOMPARE(rig.closes, 0);
        QVERIFY(rig.controller->isVideoOff());
        QVERIFY(rig.controller->isMuted());
        QVERIFY(!rig.controller->hasCamera());
        QVERIFY(!rig.controller->hasMicrophone());
        QCOMPARE(missing.count(), 1);
        // The connection comes in a message of its own after the join.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.linesContaining(QStringLiteral("DesktopVideo: audioVideoDidStart -- connected=true")), 1, 15'000);

        // The partner is seen: the remote video plays; our own place shows the avatar.
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->partnerJoined(), 15'000);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.evaluate(QStringLiteral("document.getElementById('remote').videoWidth > 0")) == QVariant(true), 10'000);
        QCOMPARE(rig.evaluate(QStringLiteral("getComputedStyle(document.getElementById('avatar')).display")),
            std::optional<QVariant>(QStringLiteral("flex")));
        QCOMPARE(rig.evaluate(QStringLiteral("!!ChimeStandIn.session.camera")), std::optional<QVariant>(false));

        // Asked for the camera, the page finds none again and says so.
        rig.controller->toggleCamera();
        QVERIFY(!rig.controller->isVideoOff());
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isVideoOff(), 10'000);
        // So for the microphone: the tap unmutes, the page finds none and the call is muted again,
        // without a second notice.
        rig.controller->toggleMute();
        QVERIFY(!rig.controller->isMuted());
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isMuted(), 10'000);
        QCOMPARE(missing.count(), 1);
        QCOMPARE(rig.evaluate(QStringLiteral("!!ChimeStandIn.session.muted")), std::optional<QVariant>(true));
        QVERIFY(rig.controller->isInCall());
    }

    // A device plugged in since the join that will not start (refused, or held by another
    // program): the tap turns it on, and the page answers with it off, in the same message it
    // sent at the join for the devices it did not find, and holds it off. The next tap looks again.
    void aDeviceThatWillNotStartStaysOff_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<QString>("error");
        QTest::newRow("camera held by another program") << true << QStringLiteral("NotReadableError");
        QTest::newRow("microphone refused") << false << QStringLiteral("NotAllowedError");
    }
    void aDeviceThatWillNotStartStaysOff()
    {
        QFETCH(bool, camera);
        QFETCH(QString, error);
        MeetingPageRig rig(QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1"));
        QSignalSpy posted(rig.controller->page(), &MeetingPageHost::messagePosted);
        const auto devicesMessages = [&] {
            QStringList found;
            for (const QList<QVariant>& message : posted)
                if (message.first().toString().contains(QLatin1String(R"("event":"mediaDevices")")))
                    found << message.first().toString();
            return found;
        };
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isInCall(), 30'000);
        QTRY_COMPARE_WITH_TIMEOUT(devicesMessages().size(), 1, 10'000);
        const QString noDevices = devicesMessages().constFirst();
        QVERIFY(rig.controller->isVideoOff() && rig.controller->isMuted());

        // The web engine now offers the device; the meeting will not start it.
        const QString control = QLatin1String(camera ? "videoInputError" : "audioInputError");
        rig.evaluate(QStringLiteral("navigator.mediaDevices.getUserMedia = function (wanted) {"
                                    "  return wanted.%1 ? Promise.resolve({ getTracks: function () { return []; } })"
                                    "    : Promise.reject(new DOMException('none', 'NotFoundError')); };"
                                    "ChimeStandIn.%2 = '%3';")
                         .arg(QLatin1String(camera ? "video" : "audio"), control, error));
        const auto isOff = [&] { return camera ? rig.controller->isVideoOff() : rig.controller->isMuted(); };
        const auto tap = [&] { camera ? rig.controller->toggleCamera() : rig.controller->toggleMute(); };
        tap();
        QVERIFY(!isOff());
        QTRY_VERIFY_WITH_TIMEOUT(isOff(), 10'000);
        QCOMPARE(rig.evaluate(QStringLiteral("ChimeStandIn.%1 === null").arg(control)), std::optional<QVariant>(true));
        QCOMPARE(devicesMessages().constLast(), noDevices);
        QVERIFY(!rig.controller->hasCamera() && !rig.controller->hasMicrophone());
        QCOMPARE(rig.evaluate(QStringLiteral("!!ChimeStandIn.session.camera")), std::optional<QVariant>(false));
        QCOMPARE(rig.evaluate(QStringLiteral("!!ChimeStandIn.session.muted")), std::optional<QVariant>(true));
        QCOMPARE(rig.evaluate(QStringLiteral("getComputedStyle(document.getElementById('avatar')).display")),
            std::optional<QVariant>(QStringLiteral("flex")));

        // It starts at the next tap, and stays on.
        tap();
        QTRY_VERIFY_WITH_TIMEOUT(camera ? rig.controller->hasCamera() : rig.controller->hasMicrophone(), 10'000);
        QVERIFY(!isOff());
        QTRY_COMPARE_WITH_TIMEOUT(rig.evaluate(camera ? QStringLiteral("!!ChimeStandIn.session.camera")
                                                      : QStringLiteral("!ChimeStandIn.session.muted")),
            std::optional<QVariant>(true), 10'000);
        QVERIFY(rig.controller->isInCall());
    }

    // A device turned on and off again before it has started: when its start comes, the page lets
    // go of it and answers as for a device that did not start. The next tap starts it.
    void aDeviceTurnedOffWhileStartingStaysOff_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::newRow("camera") << true;
        QTest::newRow("microphone") << false;
    }
    void aDeviceTurnedOffWhileStartingStaysOff()
    {
        QFETCH(bool, camera);
        MeetingPageRig rig(QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1"));
        QSignalSpy posted(rig.controller->page(), &MeetingPageHost::messagePosted);
        const auto postedContaining = [&](const QString& text) {
            QStringList found;
            for (const QList<QVariant>& message : posted)
                if (message.first().toString().contains(text))
                    found << message.first().toString();
            return found;
        };
        const QString devicesEvent = QStringLiteral(R"("event":"mediaDevices")");
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isInCall(), 30'000);
        QTRY_COMPARE_WITH_TIMEOUT(postedContaining(devicesEvent).size(), 1, 10'000);
        const QString noDevices = postedContaining(devicesEvent).constFirst();

        // The web engine now offers the device, which is slow to start.
        rig.evaluate(QStringLiteral("navigator.mediaDevices.getUserMedia = function (wanted) {"
                                    "  return wanted.%1 ? Promise.resolve({ getTracks: function () { return []; } })"
                                    "    : Promise.reject(new DOMException('none', 'NotFoundError')); };"
                                    "ChimeStandIn.holdDeviceStarts = true;")
                         .arg(QLatin1String(camera ? "video" : "audio")));
        const auto isOff = [&] { return camera ? rig.controller->isVideoOff() : rig.controller->isMuted(); };
        const auto tap = [&] { camera ? rig.controller->toggleCamera() : rig.controller->toggleMute(); };
        tap();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.evaluate(QStringLiteral("ChimeStandIn.heldDeviceStarts.length")), std::optional<QVariant>(1), 10'000);
        tap();
        QVERIFY(isOff());
        rig.evaluate(QStringLiteral("ChimeStandIn.holdDeviceStarts = false; ChimeStandIn.releaseDeviceStarts()"));
        // The start's answer is posted in the same task as the release: a message after it comes later.
        rig.evaluate(QStringLiteral("DartBridge.postMessage(JSON.stringify({ event: 'settled' }))"));
        QTRY_COMPARE_WITH_TIMEOUT(postedContaining(QStringLiteral(R"("event":"settled")")).size(), 1, 10'000);

        QVERIFY(isOff());
        QCOMPARE(postedContaining(devicesEvent).constLast(), noDevices);
        QVERIFY(!rig.controller->hasCamera() && !rig.controller->hasMicrophone());
        QCOMPARE(rig.evaluate(
                     QStringLiteral("!!ChimeStandIn.session.%1").arg(QLatin1String(camera ? "camera" : "microphone"))),
            std::optional<QVariant>(false));
        QCOMPARE(rig.evaluate(
                     QStringLiteral("!!ChimeStandIn.session.tiles[1] || !!document.getElementById('local').srcObject")),
            std::optional<QVariant>(false));
        QCOMPARE(postedContaining(QStringLiteral(R"("event":"tileUpdate","isLocal":true)")).size(), 0);
        QCOMPARE(rig.evaluate(QStringLiteral("!!ChimeStandIn.session.muted")), std::optional<QVariant>(true));
        QCOMPARE(rig.evaluate(QStringLiteral("getComputedStyle(document.getElementById('avatar')).display")),
            std::optional<QVariant>(QStringLiteral("flex")));

        // The next tap looks again and starts it.
        tap();
        QTRY_VERIFY_WITH_TIMEOUT(camera ? rig.controller->hasCamera() : rig.controller->hasMicrophone(), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.evaluate(camera ? QStringLiteral("!!ChimeStandIn.session.tiles[1]")
                                                      : QStringLiteral("!ChimeStandIn.session.muted")),
            std::optional<QVariant>(true), 10'000);
        QVERIFY(!isOff());
    }

    // A peep that would publish the camera starts without one: the partner sees no picture of
    // the user, and the peep does not fail.
    void peepStartsWithoutACamera()
    {
        ApiTestFixture api;
        PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());
        nlohmann::ordered_json credentials = meetingCredentialsSample();
        credentials["meeting"]["MediaPlacement"]["SignalingUrl"]
            = "wss://signal.meetings.fake-backend.test/control/m-1";
        PeepWebView peep;
        auto starting = TaskTest::start(peep.start(credentials, true));
        QTRY_VERIFY_WITH_TIMEOUT(starting.done(), 30'000);
        QVERIFY(starting.result());
        QVERIFY(peep.sessionActive());
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingPagePlugin::kChannel));
    }

    void meetingClientJoinsWithoutDevices()
    {
        VirtualClock clock;
        LogCapture log;
        PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());
        WebMeetingClient client;
        QSignalSpy devices(&client, &MeetingClientPlugin::devicesChanged);
        client.configure(withoutDevicesJoinInfo());
        const MeetingResult<bool> joined = TaskTest::start(client.join()).finish(30'000);
        QVERIFY2(joined.isOk(), qPrintable(joined.error()));
        QVERIFY(joined.value());
        QVERIFY(client.isActive());
        QVERIFY(!client.devices().microphone);
        QCOMPARE(deviceKinds(static_cast<WebEngineMeetingPage*>(client.page())->page()), QString());

        // Neither the camera nor the microphone can come on; the client says which is missing.
        const MeetingResult<> camera = TaskTest::start(client.toggleLocalVideo()).finish(10'000);
        QVERIFY(!camera.isOk());
        QCOMPARE(camera.error(), QStringLiteral("no camera"));
        QVERIFY(!client.devices().camera);
        const MeetingResult<> unmute = TaskTest::start(client.toggleMute()).finish(10'000);
        QCOMPARE(unmute.error(), QStringLiteral("no microphone"));
        QVERIFY(QCoro::waitFor(client.muteStatus()));
        QVERIFY(!QCoro::waitFor(client.isVideoOn()));
        QVERIFY(devices.count() >= 2);

        // The partner's picture reaches the app.
        std::optional<int> tile;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const MeetingAttendee& attendee : client.attendees())
                    if (attendee.attendeeId == QLatin1String("partner-attendee-1"))
                        tile = attendee.videoTileId;
                return tile.has_value();
            }(),
            15'000);
        VideoFrameSink sink;
        QSignalSpy frames(&sink, &VideoFrameSink::frameChanged);
        client.bindVideoTile(*tile, &sink);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 10'000);
        QVERIFY(TaskTest::start(client.stop()).finish().isOk());
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingPagePlugin::kChannel));
    }

    // The call engine over the meeting client: the page's renderer is killed mid-call; the
    // engine leaves the connected state, reports the loss, joins again 3 s later (the first of
    // its five attempts, 3 s × n apart) and is back with the partner.
    void aKilledPageReconnectsTheEngine()
    {
        VirtualClock clock;
        LogCapture log;
        auto connectivity = std::make_unique<FakeConnectivity>();
        PluginRegistry::instance().registerPlugin(std::move(connectivity));
        PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());
        PluginRegistry::instance().registerPlugin(std::make_unique<WebMeetingClient>());
        auto* client = static_cast<WebMeetingClient*>(PluginRegistry::instance().find<MeetingClientPlugin>());
        ChimeService engine;
        const auto partnerPresent = [&] {
            for (const MeetingAttendee& attendee : client->attendees())
                if (attendee.attendeeId == QLatin1String("partner-attendee-1"))
                    return true;
            return false;
        };
        const ChimeCredentials credentials = [] {
            nlohmann::ordered_json sample = meetingCredentialsSample();
            sample["meeting"]["MediaPlacement"]["SignalingUrl"] = "wss://signal.meetings.fake-backend.test/control/m-1";
            return ChimeCredentials::fromJson(sample);
        }();
        auto joining = TaskTest::start(engine.joinRoom(credentials, QStringLiteral("room-42")));
        QVERIFY(clock.advanceUntil([&] { return joining.done(); }, 60'000, 20));
        QVERIFY(joining.result());
        QVERIFY(clock.advanceUntil(partnerPresent, 30'000, 20));
        QCOMPARE(engine.connectionQuality(), ChimeService::ConnectionQuality::excellent);

        const qint64 renderer = static_cast<WebEngineMeetingPage*>(client->page())->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        ::kill(pid_t(renderer), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isConnected(), 10'000);
        QCOMPARE(engine.connectionQuality(), ChimeService::ConnectionQuality::disconnected);
        QVERIFY(engine.isReconnecting());
        QVERIFY(!log.linesStartingWith(QStringLiteral("⚠️ ChimeService: Meeting lost - The meeting page crashed"))
                     .isEmpty());
        QVERIFY(!log.linesStartingWith(QStringLiteral("🔄 ChimeService: Reconnection attempt 1/5")).isEmpty());

        // Nothing is joined before the attempt's 3 s.
        clock.advance(2900);
        QVERIFY(log.linesStartingWith(QStringLiteral("🎥 ChimeService: Joining room room-42 (gen=2)")).isEmpty());
        QVERIFY(clock.advanceUntil([&] { return engine.isConnected() && !engine.isReconnecting(); }, 60'000, 20));
        QVERIFY(!log.linesStartingWith(QStringLiteral("✅ ChimeService: Reconnection successful")).isEmpty());
        QCOMPARE(engine.connectionQuality(), ChimeService::ConnectionQuality::excellent);
        QVERIFY(clock.advanceUntil(partnerPresent, 30'000, 20));

        auto leaving = TaskTest::start(engine.leaveRoom());
        QVERIFY(clock.advanceUntil([&] { return leaving.done(); }, 30'000, 20));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingClientPlugin::kChannel));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingPagePlugin::kChannel));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(ConnectivityPlugin::kChannel));
    }
};

TALVIO_TEST_MAIN(TestMeetingWithoutDevices)
#include "tst_meeting_without_devices.moc"
