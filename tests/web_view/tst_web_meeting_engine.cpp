/*
 * Runs the meeting client against a page in the real Qt WebEngine, where a script object named
 * ChimeStandIn plays the SDK and the partner. The first three tests use a rig that registers the
 * page plugin, owns the client and can run scripts in the page, so one action can be checked from
 * the C++ side and from the page side. The last two tests register the client itself as a plugin
 * and place a friend call through the fake backend. In these tests the page needs real time to
 * load and answer, so its effects are polled with a time limit instead of being expected at once.
 */
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/features/call/views/real_mode_video_tile.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/video_frame_sink.h"
#include "app/platform/web_meeting/web_meeting_client.h"
#include "host/meeting_page/web_engine_meeting_page.h"
#include "tests/social/social_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"
#include "tests/web_view/web_view_environment.h"
#include "tools/fake-backend/dm_area.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

// A namespace-scope initializer runs before main(), which is early enough for the application
// attribute and the Chromium variables to take effect. The value itself is not read, hence
// maybe_unused.
[[maybe_unused]] const bool webMeetingEnvironment = prepareWebViewEnvironment();

// Serves as the attendee's join token and as the text searched for in the log at the end of the
// first test, so it must stay distinctive enough not to turn up in a log line by chance.
const QString kStandInToken = QStringLiteral("stand-in-join-token-77");

// Join information for the stand-in SDK, which joins only meetings on its made-up hosts.
MeetingJoinInfo standInJoinInfo(const QString& signalingHost = QStringLiteral("signal.meetings.fake-backend.test"))
{
    return MeetingJoinInfo {
        .meeting = { .meetingId = QStringLiteral("m-7"),
            .externalMeetingId = QStringLiteral("room-7"),
            .mediaRegion = QStringLiteral("us-east-1"),
            .audioHostUrl = QStringLiteral("audio.meetings.fake-backend.test:3478"),
            .audioFallbackUrl = QStringLiteral("wss://audio.meetings.fake-backend.test:443/calls/m-7"),
            .signalingUrl = QStringLiteral("wss://%1/control/m-7").arg(signalingHost),
            .turnControlUrl = QStringLiteral("https://turn.meetings.fake-backend.test/v2/turn_sessions") },
        .attendee = { .externalUserId = QStringLiteral("user-self"),
            .attendeeId = QStringLiteral("self-attendee"),
            .joinToken = kStandInToken },
    };
}

// The client as the host registers it, its page in the real web engine with the stand-in SDK.
struct WebMeetingEngineRig {
    // Members are destroyed in reverse order, so the client goes first while the clock and the log
    // capture still exist. Keep the client last.
    VirtualClock clock;
    LogCapture log;
    WebMeetingClient client;

    // The body runs once the members exist, so the client is built before the page plugin is
    // registered. The plugin is in place before a test can call configure().
    WebMeetingEngineRig() { PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>()); }
    ~WebMeetingEngineRig()
    {
        // The registry is one instance for the whole process, so a plugin left in it would still
        // be there for the next test. This body runs before the members are destroyed.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingPagePlugin::kChannel));
    }

    QWebEnginePage* webPage() const
    {
        // The cast is unchecked and relies on the page coming from the plugin registered in the
        // constructor. The result is null when the client has no page, as after stop() or a crash.
        auto* host = static_cast<WebEngineMeetingPage*>(client.page());
        return host ? host->page() : nullptr;
    }
    // The value of a script in the page; none when it did not answer in time.
    std::optional<QVariant> evaluate(const QString& script) const
    {
        // The answer arrives through the event loop, perhaps after the wait has given up. The
        // callback shares ownership of the result, so a late answer still writes to living memory
        // instead of a dead stack frame.
        auto result = std::make_shared<std::optional<QVariant>>();
        // The page is used without a null check, so callers need a configured client whose page
        // still exists.
        webPage()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        (void)QTest::qWaitFor([&] { return result->has_value(); }, 10'000);
        return *result;
    }
    bool pageReady() const
    {
        // The page is tested first because evaluate() dereferences it. typeof yields "undefined"
        // for a missing name instead of throwing, and an empty optional from a timeout equals no
        // QVariant, so both cases read as not ready.
        return webPage() && evaluate(QStringLiteral("typeof ChimeStandIn")) == QVariant(QStringLiteral("object"));
    }
    std::optional<MeetingAttendee> attendee(const QString& attendeeId) const
    {
        // Returns a copy of the entry as it is now, which does not follow later changes. Tests
        // therefore call this again after each step instead of keeping the result.
        for (const MeetingAttendee& each : client.attendees()) {
            if (each.attendeeId == attendeeId)
                return each;
        }
        return std::nullopt;
    }
};

} // namespace

// The meeting client's page in the real web engine with the stand-in SDK: a call from join to stop,
// what the SDK's refusals and errors become, and a page whose renderer dies.
class TestWebMeetingEngine : public QObject {
    Q_OBJECT

private slots:
    void runsACallFromJoinToStop()
    {
        WebMeetingEngineRig rig;
        rig.client.configure(standInJoinInfo());
        QVERIFY(rig.webPage());
        QTRY_COMPARE_WITH_TIMEOUT(rig.webPage()->url().host(), QStringLiteral("127.0.0.1"), 30'000);
        // Shown without a view: a hidden page would get its timers slowed to one a second.
        QTRY_VERIFY(rig.webPage()->isVisible());
        const MeetingResult<bool> joined = TaskTest::start(rig.client.join()).finish(30'000);
        QVERIFY2(joined.isOk(), qPrintable(joined.error()));
        // Checked apart from isOk(), because a join the meeting refuses is also an ok result, with
        // the value false.
        QVERIFY(joined.value());
        QVERIFY(rig.client.isActive());

        // The partner arrives with a tile, and its pictures reach the bound sink.
        const auto partnerTile = [&] {
            // Waiting for the tile id is stricter than waiting for the attendee, since a listed
            // attendee may have no tile, as our own entry shows once the camera is off again.
            const std::optional<MeetingAttendee> partner = rig.attendee(QStringLiteral("partner-attendee-1"));
            return partner ? partner->videoTileId : std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(partnerTile(), 10'000);
        const MeetingAttendee partner = *rig.attendee(QStringLiteral("partner-attendee-1"));
        QCOMPARE(partner.externalUserId, QStringLiteral("partner-stand-in"));
        QCOMPARE(rig.client.attendees().first().attendeeId, QStringLiteral("self-attendee"));
        QVERIFY(partner.isVideoOn);
        QVERIFY(partner.videoTileId);
        VideoFrameSink sink;
        // The spy is attached before the tile is bound, so it also counts the first frame. Three
        // frames are asked for below, which a single still picture would not reach.
        QSignalSpy frames(&sink, &VideoFrameSink::frameChanged);
        rig.client.bindVideoTile(*partner.videoTileId, &sink);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 10'000);
        QCOMPARE(sink.frame().size(), QSize(640, 480));

        // A chat with a quote, a backslash and line breaks, both ways unchanged; our own echo stays out.
        QSignalSpy received(&rig.client, &MeetingClientPlugin::messageReceived);
        const QString text = QStringLiteral("it's \\ \"quoted\"\nsecond\r\nthird");
        const MeetingResult<bool> sent = TaskTest::start(rig.client.sendMessage(text)).finish();
        QVERIFY(sent.isOk() && sent.value());
        // Reads back what the page's SDK object was handed, which proves that the text survived
        // the way from C++ into JavaScript.
        QCOMPARE(rig.evaluate(QStringLiteral("ChimeStandIn.sent[0].topic"))->toString(), QStringLiteral("chat"));
        QCOMPARE(rig.evaluate(QStringLiteral("ChimeStandIn.sent[0].text"))->toString(), text);
        // The script builds the reply from the text it already holds, so the quotes and line
        // breaks need no escaping here. The added '!' tells the reply from an echo: an echo
        // arriving first would be received[0] and fail the text comparison below.
        rig.evaluate(QStringLiteral("ChimeStandIn.receive('chat', ChimeStandIn.sent[0].text + '!')"));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10'000);
        const auto message = received[0].at(0).value<std::optional<MeetingDataMessage>>();
        QVERIFY(message);
        QCOMPARE(message->text, text + QLatin1Char('!'));
        QCOMPARE(message->senderAttendeeId, QStringLiteral("partner-attendee-1"));
        QCOMPARE(message->senderExternalUserId, QStringLiteral("partner-stand-in"));

        // Joined muted with the camera off; both toggles go through the SDK.
        QVERIFY(QCoro::waitFor(rig.client.muteStatus()));
        QVERIFY(TaskTest::start(rig.client.toggleMute()).finish().isOk());
        QVERIFY(!QCoro::waitFor(rig.client.muteStatus()));
        // Compared as an optional, so a page that does not answer fails the check instead of
        // passing for "not muted".
        QCOMPARE(rig.evaluate(QStringLiteral("ChimeStandIn.session.muted")), std::optional<QVariant>(false));
        const MeetingResult<> cameraOn = TaskTest::start(rig.client.toggleLocalVideo()).finish(10'000);
        QVERIFY2(cameraOn.isOk(), qPrintable(cameraOn.error()));
        QVERIFY(QCoro::waitFor(rig.client.isVideoOn()));
        // The finished toggle does not promise a tile yet, so the tile is polled for. When the
        // camera goes off, the check further down does not wait: the tile must be gone by the time
        // that toggle finishes.
        QTRY_VERIFY_WITH_TIMEOUT(rig.attendee(QStringLiteral("self-attendee"))->videoTileId, 10'000);
        VideoFrameSink own;
        QSignalSpy ownFrames(&own, &VideoFrameSink::frameChanged);
        rig.client.bindVideoTile(*rig.attendee(QStringLiteral("self-attendee"))->videoTileId, &own);
        QTRY_VERIFY_WITH_TIMEOUT(ownFrames.count() >= 1, 10'000);
        QVERIFY(TaskTest::start(rig.client.toggleLocalVideo()).finish(10'000).isOk());
        QVERIFY(!QCoro::waitFor(rig.client.isVideoOn()));
        QCOMPARE(rig.attendee(QStringLiteral("self-attendee"))->videoTileId, std::nullopt);

        // The partner leaves with his tile.
        rig.evaluate(QStringLiteral("ChimeStandIn.partnerLeaves()"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.attendee(QStringLiteral("partner-attendee-1")), 10'000);
        QCOMPARE(rig.client.attendees().size(), 1);

        // Stop closes the page: nothing of the meeting stays.
        const QPointer<QWebEnginePage> page = rig.webPage();
        const MeetingResult<bool> stopped = TaskTest::start(rig.client.stop()).finish();
        QVERIFY(stopped.isOk() && stopped.value());
        QVERIFY(!rig.client.isActive());
        QCOMPARE(rig.client.page(), nullptr);
        QTRY_VERIFY(page.isNull());
        // Comes last so that it covers the log of the whole meeting, from configure() through join
        // to stop().
        for (const QString& line : rig.log.lines())
            QVERIFY2(!line.contains(kStandInToken), qPrintable(line));
    }

    void sdkRefusalsAndErrorsBecomeResults_data()
    {
        // The rows separate two outcomes that both leave the client inactive. A refused join is an
        // ok result holding false with no error text; a session that cannot start is a failed
        // result carrying the SDK's own message.
        QTest::addColumn<QString>("signalingHost");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<bool>("isOk");
        QTest::addColumn<QString>("error");
        QTest::newRow("meeting refuses the join") << "signal.example.org" << QString() << true << QString();
        QTest::newRow("session cannot start") << "signal.meetings.fake-backend.test"
                                              << "signaling unreachable" << false << "signaling unreachable";
    }

    void sdkRefusalsAndErrorsBecomeResults()
    {
        QFETCH(QString, signalingHost);
        QFETCH(QString, startError);
        QFETCH(bool, isOk);
        QFETCH(QString, error);
        WebMeetingEngineRig rig;
        rig.client.configure(standInJoinInfo(signalingHost));
        // ChimeStandIn must exist before a script can set a field on it, and startError has to be
        // set before join() starts the session.
        QTRY_VERIFY_WITH_TIMEOUT(rig.pageReady(), 30'000);
        // The text is pasted between single quotes without escaping, so a row's startError must
        // not contain a quote, a backslash or a line break.
        if (!startError.isEmpty())
            rig.evaluate(QStringLiteral("ChimeStandIn.startError = '%1'").arg(startError));
        const MeetingResult<bool> joined = TaskTest::start(rig.client.join()).finish(30'000);
        QCOMPARE(joined.isOk(), isOk);
        // Holds for both rows, so value() must also be readable on a failed result and be false
        // there.
        QCOMPARE(joined.value(), false);
        QCOMPARE(joined.error(), error);
        QVERIFY(!rig.client.isActive());
        // The caller of a refused join sees just false, so the log line is where the reason,
        // SignalingBadRequest, can be checked.
        if (isOk) {
            QVERIFY(!rig.log
                         .linesStartingWith(
                             QStringLiteral("[WebMeetingClient] The meeting refused the join: SignalingBadRequest"))
                         .isEmpty());
        }
    }

    void crashedPageEndsTheMeeting()
    {
        WebMeetingEngineRig rig;
        rig.client.configure(standInJoinInfo());
        QVERIFY(TaskTest::start(rig.client.join()).finish(30'000).value());
        // With the partner present the list has more than our own entry, so its shrinking to one
        // after the crash is a visible change.
        QTRY_VERIFY_WITH_TIMEOUT(rig.attendee(QStringLiteral("partner-attendee-1")), 10'000);
        // Attached after the partner has arrived, so the signals of the join are not counted.
        QSignalSpy maps(&rig.client, &MeetingClientPlugin::attendeesChanged);
        const qint64 renderer = rig.webPage()->renderProcessPid();
        // Guards the kill below: a process id of 0 would send SIGKILL to the test's whole process
        // group instead of one renderer.
        QVERIFY(renderer > 0);
        ::kill(pid_t(renderer), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.isActive(), 10'000);
        QCOMPARE(rig.client.page(), nullptr);
        QCOMPARE(rig.client.attendees().size(), 1);
        QVERIFY(!maps.isEmpty());
        QVERIFY(!rig.log.linesStartingWith(QStringLiteral("[WebMeetingClient] The meeting page crashed")).isEmpty());
    }

    // A call to a made-up friend against the fake backend, as a development build places it: the
    // outgoing screen rings, the friend answers, and the call's engine joins through the meeting
    // client, whose page runs the stand-in SDK: the friend's picture reaches the partner's tile.
    void friendCallShowsTheFriendsPicture()
    {
        SocialBackend b;
        PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());
        // Here the client goes into the registry instead of a rig, because the call's own code has
        // to find it there.
        PluginRegistry::instance().registerPlugin(std::make_unique<WebMeetingClient>());
        const auto screen = [&] { return b.root.navigator.currentScreen(); };
        // The task is started and left running. The steps below follow it by the screens it brings
        // up, not by its result.
        auto calling = TaskTest::start(CallService::instance().initiateCall(std::nullopt, QStringLiteral("Maya"),
            QString::fromLatin1(DmArea::kSeedPartner), std::nullopt, QStringLiteral("video")));
        QVERIFY(b.f.clock.advanceUntil([&] { return qobject_cast<OutgoingCallScreen*>(screen()); }, 10'000, 2));
        QVERIFY(b.f.clock.advanceUntil([&] { return dynamic_cast<VideoRoomScreenV2*>(screen()); }, 60'000, 2));
        // Copied out of the room screen, which supplies the room id and token of the answered
        // call. The test then drives a controller of its own with them.
        const VideoRoomScreenV2::Args args = dynamic_cast<VideoRoomScreenV2*>(screen())->args();
        QVERIFY(args.roomId && args.token);

        VideoRoomController::Inputs inputs;
        inputs.roomId = args.roomId;
        inputs.token = args.token;
        inputs.isDMCall = true;
        inputs.isMounted = [] { return true; };
        VideoRoomController controller(inputs);
        RealModeVideoTile partnerTile(false, true);
        partnerTile.resize(640, 480);
        auto joining = TaskTest::start(controller.initializeChime());
        QVERIFY(b.f.clock.advanceUntil([&] { return controller.partnerJoined(); }, 60'000, 2));
        // The view is tested before its frame because a tile may not have one yet, and a null
        // frame means that no picture has arrived.
        QVERIFY(b.f.clock.advanceUntil(
            [&] { return partnerTile.videoView() && !partnerTile.videoView()->frame().isNull(); }, 30'000, 2));
        QCOMPARE(partnerTile.videoView()->frame().width(), 640);
        // The controller is disposed of while the client is still registered, so the call can end
        // before its client goes away.
        controller.dispose();
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingClientPlugin::kChannel));
    }

    // The same call as the room itself draws it: the room reaches its call view with the friend's
    // picture and our own, a chat goes both ways through the page, and the friend leaving asks
    // what next.
    // With TALVIO_SCREENSHOT_DIR set, the room is saved there as native-room-friend-call.png.
    void friendCallRoomRunsThroughThePage()
    {
        SocialBackend b;
        PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());
        PluginRegistry::instance().registerPlugin(std::make_unique<WebMeetingClient>());
        // isVisible() is true only when all ancestors are shown, so without show() the count in
        // showsPicture would stay at 0.
        b.root.navigator.resize(420, 820);
        b.root.navigator.show();
        const auto screen = [&] { return b.root.navigator.currentScreen(); };
        auto calling = TaskTest::start(CallService::instance().initiateCall(std::nullopt, QStringLiteral("Maya"),
            QString::fromLatin1(DmArea::kSeedPartner), std::nullopt, QStringLiteral("video")));
        // One wait spans both ringing and answering; its limit of 70'000 is the sum of the two
        // waits in the test before.
        QVERIFY(b.f.clock.advanceUntil([&] { return dynamic_cast<VideoRoomScreenV2*>(screen()); }, 70'000, 2));
        QPointer<VideoRoomScreenV2> room = dynamic_cast<VideoRoomScreenV2*>(screen());
        // Both tiles live: the friend's full-bleed one and our own floating one.
        const auto showsPicture = [room] {
            if (!room)
                return false;
            // Counts views that are visible and hold a frame. With the friend's picture there and
            // ours still missing, live is 1 and the wait goes on; hidden views found by
            // findChildren() do not count.
            int live = 0;
            for (const HybridVideoTileView* view : room->findChildren<HybridVideoTileView*>())
                live += view->isVisible() && !view->frame().isNull();
            return live == 2;
        };
        QVERIFY(b.f.clock.advanceUntil(showsPicture, 90'000, 2));
        QCOMPARE(room->currentView(), VideoRoomScreenV2::View::call);
        const QString folder = qEnvironmentVariable("TALVIO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(room->grab().save(folder + QStringLiteral("/native-room-friend-call.png")));

        // A chat both ways through the page: ours reaches the friend, hers reaches the room.
        auto* client = static_cast<WebMeetingClient*>(PluginRegistry::instance().find<MeetingClientPlugin>());
        QWebEnginePage* page = static_cast<WebEngineMeetingPage*>(client->page())->page();
        const auto evaluate = [page](const QString& script) {
            auto result = std::make_shared<std::optional<QVariant>>();
            page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
            (void)QTest::qWaitFor([&] { return result->has_value(); }, 10'000);
            // An unanswered script gives an invalid QVariant, which toBool() reads as false, so a
            // polling caller simply tries again.
            return result->value_or(QVariant());
        };
        room->chatFeature()->setInput(QStringLiteral("Hi Maya, can you hear me?"));
        room->chatFeature()->sendChatMessage();
        QVERIFY(b.f.clock.advanceUntil(
            [&] {
                // Looks for part of the text, so anything the room wraps around a chat message
                // does not matter.
                return evaluate(QStringLiteral("ChimeStandIn.sent.some(m => m.topic === 'chat' && "
                                               "m.text.includes('can you hear me'))"))
                    .toBool();
            },
            10'000, 2));
        // The reply is a JSON envelope, while the check below wants exactly the inner text. It
        // passes only if the room's chat unwraps data.text.
        evaluate(QStringLiteral("ChimeStandIn.receive('chat', JSON.stringify({ type: 'chat', data: { text: "
                                "'Loud and clear!' }, timestamp: Date.now() }))"));
        const auto heard = [&] {
            for (const ChatFeature::Record& record : room->chatFeature()->messages()) {
                if (record.text == QLatin1String("Loud and clear!"))
                    return true;
            }
            return false;
        };
        QVERIFY(b.f.clock.advanceUntil(heard, 10'000, 2));

        // She leaves: the room asks whether to meet someone new or go home.
        evaluate(QStringLiteral("ChimeStandIn.partnerLeaves()"));
        QVERIFY(b.f.clock.advanceUntil(
            [&] {
                // Searches the route on top of the navigator, not the room widget, as that is
                // where the question must appear.
                return WidgetTest::findByText(
                    b.root.navigator.topRoute()->widget(), QStringLiteral("Maya left the call"));
            },
            10'000, 2));
        b.root.navigator.pop();
        b.root.navigator.pop();
        // The room may be destroyed only after the event loop has run, which its QPointer shows.
        // The client is unregistered after that, so no living room loses it.
        QTRY_VERIFY(!room);
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingClientPlugin::kChannel));
    }
};

TALVIO_TEST_MAIN(TestWebMeetingEngine)
#include "tst_web_meeting_engine.moc"
