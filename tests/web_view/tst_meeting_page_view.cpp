#include "app/services/call/in_call_message.h"
#include "app/services/call/in_call_messenger.h"
#include "app/services/call/meeting_page_script.h"
#include "tests/support/test_registration.h"
#include "tests/web_view/meeting_page_rig.h"
#include "tests/web_view/web_view_environment.h"

#include <QSignalSpy>
#include <QTest>

namespace {
[[maybe_unused]] const bool pageViewEnvironment = prepareWebViewEnvironment();
}

// The meeting page in the real web view with the stand-in meeting SDK: the room joins, talks with
// the partner through the page and leaves; only the page's own origin gets the camera.
class TestMeetingPageView : public QObject {
    Q_OBJECT

private slots:
    void grantsOnlyCameraAndMicrophoneOfItsOwnOrigin_data()
    {
        QTest::addColumn<QUrl>("origin");
        QTest::addColumn<int>("feature");
        QTest::addColumn<bool>("granted");
        const QUrl own(QStringLiteral("http://127.0.0.1:4711/"));
        QTest::newRow("camera") << own << int(QWebEnginePage::MediaVideoCapture) << true;
        QTest::newRow("microphone") << own << int(QWebEnginePage::MediaAudioCapture) << true;
        QTest::newRow("both") << own << int(QWebEnginePage::MediaAudioVideoCapture) << true;
        QTest::newRow("screen") << own << int(QWebEnginePage::DesktopVideoCapture) << false;
        QTest::newRow("location") << own << int(QWebEnginePage::Geolocation) << false;
        QTest::newRow("notifications") << own << int(QWebEnginePage::Notifications) << false;
        QTest::newRow("another port") << QUrl(QStringLiteral("http://127.0.0.1:4712/"))
                                      << int(QWebEnginePage::MediaVideoCapture) << false;
        QTest::newRow("another host") << QUrl(QStringLiteral("http://localhost:4711/"))
                                      << int(QWebEnginePage::MediaVideoCapture) << false;
        QTest::newRow("https") << QUrl(QStringLiteral("https://127.0.0.1:4711/"))
                               << int(QWebEnginePage::MediaVideoCapture) << false;
    }

    void grantsOnlyCameraAndMicrophoneOfItsOwnOrigin()
    {
        QFETCH(QUrl, origin);
        QFETCH(int, feature);
        QFETCH(bool, granted);
        const QUrl loaded(QStringLiteral("http://127.0.0.1:4711/chime.html"));
        QCOMPARE(WebEngineMeetingPage::grants(loaded, origin, QWebEnginePage::Feature(feature)), granted);
    }

    void joinsTalksAndLeaves()
    {
        MeetingPageRig rig(QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1"));
        QSignalSpy received(rig.controller.get(), &DesktopVideoRoomController::dataMessageReceived);

        // "ready", the backend's join, the meeting's start and the partner, all through the bridge.
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->jsReady(), 30'000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isInCall(), 15'000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->partnerJoined(), 15'000);
        QCOMPARE(rig.controller->remoteAttendeeIds(), QSet<QString>({ QStringLiteral("partner-attendee-1") }));
        QCOMPARE(rig.linesContaining(QStringLiteral("DesktopVideo: audioVideoDidStart -- connected=true")), 1);
        QCOMPARE(rig.linesContaining(QStringLiteral("DesktopVideo: Error parsing JS message")), 0);

        // The self-view stands in the upper right, left of the strip of the room's buttons (the
        // heart, the end button, the camera and microphone) and clear of the icebreaker deck's
        // close button: the video, and the avatar that takes its place while the camera is off or
        // missing.
        for (const char* part : { "local", "avatar" }) {
            const std::optional<QVariant> selfView
                = rig.evaluate(QStringLiteral("(function () { var off = document.body.classList.contains('cameraOff');"
                                              " document.body.classList.toggle('cameraOff', '%1' === 'avatar');"
                                              " var r = document.getElementById('%1').getBoundingClientRect();"
                                              " document.body.classList.toggle('cameraOff', off);"
                                              " return [r.top, r.bottom, innerHeight, innerWidth - r.right]; })()")
                                   .arg(QLatin1String(part)));
            QVERIFY(selfView);
            const QVariantList box = selfView->toList();
            QVERIFY2(box.size() == 4 && box[0].toDouble() >= 56 && box[0].toDouble() < box[2].toDouble() / 2
                    && std::abs(box[3].toDouble() - 88) <= 1,
                qPrintable(QLatin1String(part) + QLatin1Char(' ') + selfView->toString()));
        }

        // The page's origin got the synthetic camera, not the generated stand-in picture.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.evaluate(QStringLiteral("!!(ChimeStandIn.session && ChimeStandIn.session.camera)")) == QVariant(true),
            10'000);
        const std::optional<QVariant> camera
            = rig.evaluate(QStringLiteral("ChimeStandIn.session.camera.getVideoTracks()[0].label"));
        QVERIFY(camera && !camera->toString().isEmpty());

        // A chat with quotes, a backslash and line breaks reaches the page as the same JSON text,
        // and the partner's copy of it comes back unchanged; our own echo is not delivered.
        const QString text = QStringLiteral("it's \\ \"quoted\"\nsecond line\r\nthird");
        rig.controller->getMessenger()->sendChatMessage(text);
        const QString envelope = InCallMessage::encode(
            QString::fromLatin1(InCallMessage::kChat), InCallMessage::chatData(text), rig.api.clock.nowMs());
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.evaluate(QStringLiteral("ChimeStandIn.sent.length")), std::optional<QVariant>(1), 10'000);
        QCOMPARE(rig.evaluate(QStringLiteral("ChimeStandIn.sent[0].topic"))->toString(), QStringLiteral("chat"));
        QCOMPARE(rig.evaluate(QStringLiteral("ChimeStandIn.sent[0].text"))->toString(), envelope);
        rig.evaluate(
            QStringLiteral("ChimeStandIn.receive('chat', '%1')").arg(MeetingPageScript::escapeForJs(envelope)));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10'000);
        QCOMPARE(received.first(), QVariantList({ envelope, QStringLiteral("partner-attendee-1") }));
        QVERIFY(InCallMessage::read(received.first().first().toString()).data == InCallMessage::chatData(text));

        // Nothing but the page's own origin: no other address, no window, no location.
        QSignalSpy posted(rig.controller->page(), &MeetingPageHost::messagePosted);
        rig.evaluate(QStringLiteral(
            "navigator.geolocation.getCurrentPosition("
            "function () { DartBridge.postMessage('{\"event\":\"probe\",\"value\":\"located\"}'); },"
            "function (e) { DartBridge.postMessage(JSON.stringify({ event: 'probe', value: e.code })); })"));
        QTRY_VERIFY_WITH_TIMEOUT(!posted.isEmpty(), 10'000);
        QCOMPARE(posted.first().first().toString(), QStringLiteral(R"({"event":"probe","value":1})"));
        QCOMPARE(
            rig.evaluate(QStringLiteral("window.open('http://127.0.0.1:9/') === null")), std::optional<QVariant>(true));
        const QUrl before = rig.webPage()->url();
        rig.evaluate(QStringLiteral("location.href = 'http://127.0.0.1:9/elsewhere'"));
        QTest::qWait(500);
        QCOMPARE(rig.webPage()->url(), before);
        QCOMPARE(
            rig.evaluate(QStringLiteral("typeof initMeeting")), std::optional<QVariant>(QStringLiteral("function")));

        // The partner leaves: the call ends and the page leaves the meeting.
        rig.evaluate(QStringLiteral("ChimeStandIn.partnerLeaves()"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.closes, 1, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.evaluate(QStringLiteral("ChimeStandIn.session === null")), std::optional<QVariant>(true), 10'000);
    }

    // A "ready" in the call (a page that says it again, as a reloaded one does) joins again: the
    // page ends the session it holds and joins afresh, and the call goes on; the old session's
    // stop is no lost connection.
    void aReadyInTheCallJoinsAfresh()
    {
        MeetingPageRig rig(QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isInCall(), 30'000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->partnerJoined(), 15'000);
        QCOMPARE(rig.evaluate(QStringLiteral("window.firstSession = ChimeStandIn.session; !!firstSession")),
            std::optional<QVariant>(true));

        rig.evaluate(QStringLiteral("DartBridge.postMessage(JSON.stringify({ event: 'ready' }))"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.api.server.requestsTo(QStringLiteral("/video/room/join")).size(), 2, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.evaluate(QStringLiteral("ChimeStandIn.session !== null && ChimeStandIn.session !== firstSession"
                                        " && ChimeStandIn.session.started")),
            std::optional<QVariant>(true), 15'000);
        QCOMPARE(rig.evaluate(QStringLiteral("firstSession.started")), std::optional<QVariant>(false));
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.linesContaining(QStringLiteral("DesktopVideo: _onInitResult(success=true")), 2, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.linesContaining(QStringLiteral("DesktopVideo: audioVideoDidStart -- connected=true")), 2, 10'000);
        QVERIFY(rig.controller->isInCall());
        QCOMPARE(rig.closes, 0);
        QCOMPARE(rig.linesContaining(QStringLiteral("DesktopVideo: Ending call")), 0);
        QCOMPARE(rig.controller->errorMessage(), std::nullopt);
        // The partner is seen in the new session too.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.evaluate(QStringLiteral("!!(ChimeStandIn.session && ChimeStandIn.session.partnerPresent)")),
            std::optional<QVariant>(true), 10'000);
        QCOMPARE(rig.controller->remoteAttendeeIds(), QSet<QString>({ QStringLiteral("partner-attendee-1") }));
    }

    // A mute and a camera-off tapped while the room connects hold: the call starts muted and
    // without the camera, though both are there, and both come on at the next tap.
    void aMuteAndCameraOffBeforeTheJoinHold_data()
    {
        QTest::addColumn<bool>("beforeThePageIsReady");
        QTest::addColumn<QString>("heldStart");
        QTest::newRow("before the page is ready") << true << QString();
        QTest::newRow("before the page has a session") << false << QString();
        QTest::newRow("while the join starts the devices") << false << QStringLiteral("microphone");
        QTest::newRow("while the join starts the camera") << false << QStringLiteral("camera");
    }
    void aMuteAndCameraOffBeforeTheJoinHold()
    {
        QFETCH(bool, beforeThePageIsReady);
        QFETCH(QString, heldStart);
        const bool whileDevicesStart = !heldStart.isEmpty();
        MeetingPageRig rig(QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1"));
        QSignalSpy posted(rig.controller->page(), &MeetingPageHost::messagePosted);
        QSignalSpy missing(rig.controller.get(), &DesktopVideoRoomController::microphoneMissing);
        const auto postedContaining = [&](const QString& text) {
            int count = 0;
            for (const QList<QVariant>& message : posted)
                count += message.first().toString().contains(text) ? 1 : 0;
            return count;
        };
        // The backend's join waits until the taps are in.
        rig.api.server.hold();
        if (beforeThePageIsReady) {
            QVERIFY(!rig.controller->jsReady());
            rig.controller->toggleMute();
            rig.controller->toggleCamera();
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->jsReady(), 30'000);
        if (whileDevicesStart) {
            rig.evaluate(QStringLiteral("ChimeStandIn.holdDeviceStarts = true"));
            rig.api.server.release();
            QTRY_COMPARE_WITH_TIMEOUT(rig.evaluate(QStringLiteral("ChimeStandIn.heldDeviceStarts.length")),
                std::optional<QVariant>(1), 15'000);
            // The microphone starts first; the camera's start is then the one held.
            if (heldStart == QLatin1String("camera")) {
                rig.evaluate(QStringLiteral("ChimeStandIn.releaseDeviceStarts()"));
                QTRY_COMPARE_WITH_TIMEOUT(rig.evaluate(QStringLiteral("ChimeStandIn.heldDeviceKinds.join()")),
                    std::optional<QVariant>(QStringLiteral("camera")), 15'000);
            }
        }
        if (!beforeThePageIsReady) {
            rig.controller->toggleMute();
            rig.controller->toggleCamera();
        }
        QVERIFY(rig.controller->isMuted() && rig.controller->isVideoOff());
        if (whileDevicesStart)
            rig.evaluate(QStringLiteral("ChimeStandIn.holdDeviceStarts = false; ChimeStandIn.releaseDeviceStarts()"));
        else
            rig.api.server.release();

        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isInCall(), 15'000);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.linesContaining(QStringLiteral("DesktopVideo: audioVideoDidStart -- connected=true")), 1, 15'000);
        QVERIFY(rig.controller->isMuted() && rig.controller->isVideoOff());
        // The microphone is there, muted; the camera was not started and the page says it is off.
        QCOMPARE(
            rig.evaluate(QStringLiteral("ChimeStandIn.session.muted === true && !!ChimeStandIn.session.microphone")),
            std::optional<QVariant>(true));
        QCOMPARE(rig.evaluate(QStringLiteral("!!ChimeStandIn.session.camera || !!ChimeStandIn.session.tiles[1]")),
            std::optional<QVariant>(false));
        QCOMPARE(postedContaining(QStringLiteral(R"("event":"tileUpdate","isLocal":true)")), 0);
        QCOMPARE(postedContaining(QStringLiteral(R"({"event":"mediaDevices","camera":false,"microphone":true})")), 1);
        QVERIFY(!rig.controller->hasCamera() && rig.controller->hasMicrophone());
        QCOMPARE(missing.count(), 0);
        QCOMPARE(rig.evaluate(QStringLiteral("getComputedStyle(document.getElementById('avatar')).display")),
            std::optional<QVariant>(QStringLiteral("flex")));

        rig.controller->toggleMute();
        rig.controller->toggleCamera();
        QTRY_COMPARE_WITH_TIMEOUT(rig.evaluate(QStringLiteral("!ChimeStandIn.session.muted"
                                                              " && !!ChimeStandIn.session.camera"
                                                              " && !!ChimeStandIn.session.tiles[1]")),
            std::optional<QVariant>(true), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->hasCamera(), 10'000);
        QVERIFY(!rig.controller->isMuted() && !rig.controller->isVideoOff());
    }
};

TALVIO_TEST_MAIN(TestMeetingPageView)
#include "tst_meeting_page_view.moc"
