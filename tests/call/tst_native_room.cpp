// The native room on the virtual clock, against the fake backend and the fake meeting client:
// start-up and teardown, mock mode, the partner's "endCall", the partner leaving around the refund
// grace period, ending once, the session end's 15 s cap, successful-connection counting, calls
// between friends, requeue, the refund dialog's texts, the times-up sheet's guard, and the user's
// own and the partner's extensions.

#include "app/core/session/user_session.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/in_call_notice.h"
#include "app/features/call/in_call/notice_pill.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/native_room/grace_period_refund_dialog.h"
#include "app/features/call/native_room/native_room_layers.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/call_control_button.h"
#include "app/features/call/views/call_controls.h"
#include "app/features/call/views/mock_participants.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/services/call/chime_service.h"
#include "app/services/call/in_call_message.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/services/keyboard_shortcut_manager.h"
#include "app/utils/flag_notifier.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/fake_wake_lock.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using NativeArgs = VideoRoomScreenV2::Args;

// Each test here that opens a real room uses this one id, which is why counting() can meet the
// same room twice and cleanup() has to forget it. It also shows up literally in the "Session
// room-42 already counted" log line.
const QString kNativeRoomId = QStringLiteral("room-42");
// The partner's user id, as opposed to the attendee id "partner-1". Incoming messages carry it as
// their sender, and the report request is expected to name it.
const QString kNativeRoomPartner = QStringLiteral("user-partner-1");

// Arguments of a real call: with both a room id and a token set, the room joins a meeting. Tests
// that want a mock room pass empty arguments instead.
NativeArgs nativeRoomArgs(bool isDMCall)
{
    return NativeArgs { .roomId = kNativeRoomId,
        .token = QStringLiteral("id-token-1"),
        .partnerName = QStringLiteral("Maya"),
        .partnerAvatar = std::nullopt,
        .isAudioOnly = false,
        .isDMCall = isDMCall };
}

// What the waiting-screen factory was asked for.
struct NativeRoomRequeue {
    // The token handed to the waiting screen; requeue() expects the one the room was opened with.
    QString token;
    bool showNoShow = false;
    // Kept as a flag rather than a pointer, because the service is parented to the waiting screen
    // and would be deleted along with it.
    bool hadService = false;
};

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data-driven
// one, so no row sees the requests, routes or plugins of the row before. Time is the fixture's
// virtual clock: waits of 15 or 30 s pass by advancing it, and a check made without advancing it
// sees the state as the last call left it.
class TestNativeRoom : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Holds the route stack, and with it the room. It is declared after m_f and reset before it,
    // since the room's teardown still needs the clock and the local server.
    std::unique_ptr<RootNavigator> m_root;
    std::unique_ptr<LogCapture> m_log;
    // Owned by the PluginRegistry once init() has registered it; valid until cleanup() unregisters
    // the plugin.
    FakeMeetingClient* m_meeting = nullptr;
    FakeWakeLock* m_wakeLock = nullptr;
    // Becomes null by itself when the room is deleted, which happens as soon as the results
    // replace it. Tests that look at the room after an ending must check this pointer and not the
    // raw one they got from open().
    QPointer<VideoRoomScreenV2> m_room;
    QList<NativeRoomRequeue> m_requeues;

    // Puts a room on top of the "home" route and makes it the current m_room. Empty arguments give
    // a mock room. A second call stacks another room above the first and m_room follows the newer
    // one.
    VideoRoomScreenV2* open(NativeArgs args)
    {
        m_room = new VideoRoomScreenV2(std::move(args));
        m_root->navigator.push(m_room);
        return m_room;
    }

    // Moves the virtual clock until the predicate holds and returns whether it did within maxMs.
    // Requests to the local server are answered meanwhile, so use this and not a bare
    // clock.advance() when the awaited step depends on a response.
    bool run(const std::function<bool()>& predicate, qint64 maxMs = 20'000)
    {
        return ServerTime::runUntil(m_f->clock, predicate, maxMs);
    }

    // Opens a real call and runs until it is up, the partner in it when withPartner.
    VideoRoomScreenV2* openConnected(bool isDMCall, bool withPartner = true)
    {
        // The service pointer is tested first because it can still be null while the room starts
        // up. Being connected alone is not enough: the controller must also have left its joining
        // state, in which it ignores an "endCall" (see the "while still joining" row).
        VideoRoomScreenV2* room = open(nativeRoomArgs(isDMCall));
        if (!run([room] {
                VideoRoomController* c = room->controller();
                // QVERIFY cannot be used here: on failure it expands to a plain return, which does
                // not compile in a function that returns a pointer. Aborting also keeps a test
                // from going on with half a call.
                return c->chimeService() && !c->isJoiningChime() && c->chimeService()->isConnected();
            }))
            qFatal("the call did not come up");
        if (withPartner) {
            // The partner enters after the local side is connected, then the controller gets up to
            // a second to notice. Tests that pass withPartner = false stay on the no-show path,
            // which fires after 30 s.
            m_meeting->putAttendee(partner());
            run([room] { return room->controller()->partnerJoined(); }, 1000);
        }
        return room;
    }

    static MeetingAttendee partner()
    {
        // Two ids matter here: removeAttendee() takes the attendeeId "partner-1", while messages
        // and reports go by the externalUserId. The join time comes from the virtual clock, so it
        // agrees with the time the room itself sees.
        return MeetingAttendee { .attendeeId = QStringLiteral("partner-1"),
            .externalUserId = kNativeRoomPartner,
            .isMuted = false,
            .isVideoOn = true,
            .videoTileId = 41,
            .joinedAt = Clock::instance().now() };
    }

    // Sends an in-call message through the engine, as opposed to calling the room's handler
    // directly. It needs a real call, because a mock room has no engine to receive it.
    void deliver(const QString& sender, const QString& type, const Json& data)
    {
        // The attendee id built here, "att-user-partner-1", is not the "partner-1" of partner(). A
        // message therefore counts as the partner's by its user id, the second member.
        m_meeting->deliver(
            { QStringLiteral("att-") + sender, sender, InCallMessage::encode(type, data, Clock::instance().nowMs()) });
    }

    // Counts from the start of the current test, as init() builds a new server each time. A count
    // of zero means little right after an action: call settle() first, so that a request still
    // under way can arrive.
    int requests(const QString& path) const { return int(m_f->server.requestsTo(path).size()); }
    QWidget* top() const { return m_root->navigator.topRoute()->widget(); }
    // Null when the top route shows another kind of widget, so it serves both as a lookup and as
    // the condition to wait for.
    template <class T> T* topAs() const { return qobject_cast<T*>(top()); }
    // Lets the answers of requests already sent come in.
    void settle(qint64 ms = 200)
    {
        // A failure here marks the test as failed but leaves only settle(); the calling test
        // function carries on with its next line.
        QVERIFY2(ServerTime::run(m_f->clock, ms), "the local server did not answer in time");
    }
    QStringList sentTypes() const
    {
        // Holds one entry per sent message, in order. A message without a readable type becomes an
        // empty text instead of being dropped.
        QStringList types;
        for (const QString& text : m_meeting->sentMessages)
            types << InCallMessage::read(text).type.value_or(QString());
        return types;
    }

private slots:
    void init()
    {
        // The fixture comes first because it brings the clock, the local server and the event log
        // that the rest of the set-up uses.
        m_f = std::make_unique<ApiTestFixture>();
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // Saving the token is asynchronous, so it is waited for; otherwise a room could start
        // before the session has its token.
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("id-token-1")));
        UserSession::instance().saveUserId(QStringLiteral("user-me"));
        auto meeting = std::make_unique<FakeMeetingClient>();
        // The raw pointer is taken before the move, since the unique_ptr is empty once the
        // registry owns the plugin.
        m_meeting = meeting.get();
        PluginRegistry::instance().registerPlugin(std::move(meeting));
        m_wakeLock = FakeWakeLock::install();
        // Default answers under which a call joins, ends and requeues without trouble. A test that
        // needs another outcome registers its own answer for the same path afterwards, as
        // sessionEndGivenUpAfter15Seconds() does.
        m_f->server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        m_f->server.on("POST", "/video/room/leave", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/video/session/end", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/credits/refund", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/video/matchmaking/join",
            FakeResponse::json({ { "status", "queued" }, { "queue_session_id", "q-1" }, { "queue_position", 1 } }));
        m_root = std::make_unique<RootNavigator>();
        m_requeues.clear();
        // Stands in for the real waiting screen: it records what it was asked for and returns a
        // label whose object name "waiting" is what requeue() looks for on top of the stack. The
        // factory is static and captures this test object, so each init() sets it anew.
        VideoRoomScreenV2::setWaitingScreenFactory([this](QString token, bool noShow, MatchmakingService* service) {
            m_requeues.append({ token, noShow, service != nullptr });
            auto* screen = new QLabel(QStringLiteral("waiting"));
            screen->setObjectName(QStringLiteral("waiting"));
            // The service arrives as a bare pointer and is given to the screen as its parent, so
            // it is deleted together with the screen.
            if (service)
                service->setParent(screen);
            return static_cast<QWidget*>(screen);
        });
        // Log capture starts last, and the events gathered so far are thrown away, so the counts
        // in the tests cover the room and not the sign-in above.
        m_log = std::make_unique<LogCapture>();
        m_f->events.take();
    }

    void cleanup()
    {
        // The order below matters. The navigator goes first and takes the room with it; then the
        // clock runs 60 s so that its closing requests are answered; only then do the plugins and
        // finally the fixture go, since the teardown still uses both.
        m_log.reset();
        m_root.reset();
        // The room's last requests are answered before its waits run out.
        QVERIFY(ServerTime::run(m_f->clock, 60'000));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingClientPlugin::kChannel));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(WakeLockPlugin::kChannel));
        // Preferences is a singleton that outlives the fixture. As the rows share the room id
        // "room-42", a leftover entry would make the next counted call look like one already
        // counted, and the leftover total would be added to.
        Preferences::instance().remove(QStringLiteral("counted_sessions_user-me"));
        Preferences::instance().remove(QStringLiteral("successful_connects_user-me"));
        m_f.reset();
    }

    // ---- start-up and teardown ----

    void startUpAndTeardownInOrder()
    {
        // The shortcut manager is shared by the whole process, so the test compares against the
        // count it finds and does not assume zero.
        const int suspendedBefore = KeyboardShortcutManager::instance().count();
        VideoRoomScreenV2* room = open({});
        QVERIFY(isVideoChatFlowActive());
        QCOMPARE(KeyboardShortcutManager::instance().count(), suspendedBefore + 1);
        QCOMPARE(m_wakeLock->enableCount, 1);
        const QStringList started = m_log->lines().filter(QRegularExpression(
            QStringLiteral("VideoRoomV2: (set video chat flow active|Hardware keyboard handler added)")));
        // The whole list is compared, which fixes the order as well as the texts: the flow flag is
        // set before the key handler is added.
        QCOMPARE(started,
            (QStringList { QStringLiteral("🎥 VideoRoomV2: set video chat flow active"),
                QStringLiteral("🎥 VideoRoomV2: Hardware keyboard handler added") }));
        const auto events = m_f->events.take(QStringLiteral("video_call_started"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].properties.value(QStringLiteral("mock_mode")), QVariant(true));
        QCOMPARE(events[0].properties.value(QStringLiteral("participant_count")), QVariant(2));
        QCOMPARE(room->participants().size(), 2);
        QCOMPARE(room->participants()[0].value(QStringLiteral("name")),
            MockParticipants::table()[0].value(QStringLiteral("name")));

        // Popping does not have to delete the room at once; the next line lets events run until
        // the QPointer is null. The checks after it are about what the destruction undoes, so they
        // must wait for it.
        m_root->navigator.pop();
        QTRY_VERIFY(!m_room);
        QVERIFY(!isVideoChatFlowActive());
        QCOMPARE(KeyboardShortcutManager::instance().count(), suspendedBefore);
        QCOMPARE(m_wakeLock->disableCount, 1);
        const QStringList ended = m_log->lines().filter(
            QRegularExpression(QStringLiteral("VideoRoomV2: (dispose - cleared|Hardware keyboard handler removed)")));
        // Teardown runs in the same order as start-up, not in reverse: first the flow flag is
        // cleared, then the key handler is removed.
        QCOMPARE(ended,
            (QStringList { QStringLiteral("🎥 VideoRoomV2: dispose - cleared video chat flow active"),
                QStringLiteral("🎥 VideoRoomV2: Hardware keyboard handler removed") }));
    }

    // Without both a room id and a token the room is a mock match: no meeting, no call backend,
    // the round timer counting at once.
    void mockModeUnlessRoomAndToken_data()
    {
        QTest::addColumn<bool>("withRoom");
        QTest::addColumn<bool>("withToken");
        QTest::newRow("neither") << false << false;
        QTest::newRow("room only") << true << false;
        QTest::newRow("token only") << false << true;
    }
    void mockModeUnlessRoomAndToken()
    {
        QFETCH(bool, withRoom);
        QFETCH(bool, withToken);
        NativeArgs args;
        // Just one of the two is filled in for the mixed rows; the other keeps its default, and
        // that alone must be enough to make the room a mock.
        if (withRoom)
            args.roomId = kNativeRoomId;
        if (withToken)
            args.token = QStringLiteral("id-token-1");
        VideoRoomScreenV2* room = open(args);
        QVERIFY(!room->isRealMode());
        m_f->clock.advance(3000);
        // The mock round starts at 120 s, so 3 s later 120 - 3 = 117 remain. Nobody had to join
        // for the countdown to begin.
        QCOMPARE(room->controller()->callDuration(), std::chrono::seconds(117));
        TaskTest::waitForTask(room->endCall());
        // Gives a request sent by mistake time to reach the server, otherwise the zero counts
        // below would prove nothing.
        settle();
        QVERIFY(m_meeting->configured.isEmpty());
        QCOMPARE(requests(QStringLiteral("/video/room/join")), 0);
        QCOMPARE(requests(QStringLiteral("/video/room/leave")), 0);
        QCOMPARE(requests(QStringLiteral("/video/session/end")), 0);
        auto* results = topAs<VideoCallResultsScreen>();
        QVERIFY(results);
        QVERIFY(results->result.sessionId.startsWith(QStringLiteral("mock_session_")));
        // Holds for the "room only" row too: a mock match reports an id of its own making, not the
        // room id it was given.
        QVERIFY(results->result.roomId.startsWith(QStringLiteral("mock_room_")));
        QCOMPARE(results->result.participants.size(), 2);
    }

    // ---- the partner's "endCall" ----

    void endCallSenders_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("ends");
        QTest::newRow("the partner") << "partner" << true;
        QTest::newRow("someone not in the call") << "stranger" << false;
        QTest::newRow("while still joining") << "joining" << false;
        // The room is ending in this row before the message arrives, so "ends" is true either way.
        // What the row checks is further down: one "video_call_ended" event and at most one leave
        // request.
        QTest::newRow("while already ending") << "ending" << true;
        QTest::newRow("mock room, no engine") << "mock" << true;
    }
    void endCallSenders()
    {
        QFETCH(QString, situation);
        QFETCH(bool, ends);
        VideoRoomScreenV2* room = nullptr;
        if (situation == QLatin1String("mock")) {
            room = open({});
            // The handler is called directly because there is no engine to deliver through. A mock
            // room knows no partner to compare with, so the sender "anyone" is accepted.
            room->handleEndCallMessage(QStringLiteral("anyone"));
        } else if (situation == QLatin1String("joining")) {
            room = open(nativeRoomArgs(false));
            // Checked right after open(), before the clock moves, while the join request is still
            // unanswered. The row returns here because the settle() further down would let the
            // join finish and change the situation under test.
            QVERIFY(room->controller()->isJoiningChime());
            room->handleEndCallMessage(kNativeRoomPartner);
            QVERIFY(!room->isEndingCall());
            return;
        } else {
            room = openConnected(false);
            // The task is started and not waited for, so the partner's message arrives while the
            // ending is under way.
            if (situation == QLatin1String("ending"))
                room->endCall();
            deliver(situation == QLatin1String("stranger") ? QStringLiteral("user-stranger") : kNativeRoomPartner,
                QString::fromLatin1(InCallMessage::kEndCall), InCallMessage::endCallData(1));
        }
        settle(500);
        // An ended room is gone once the results replaced it.
        QCOMPARE(!m_room || m_room->isEndingCall(), ends);
        if (!ends)
            return;
        // The results appear when the ending is complete, so the counts below are final enough to
        // catch a second ending. The leave count is 0 for the mock room and 1 for a real one,
        // hence the "at most".
        QVERIFY(run([this] { return topAs<VideoCallResultsScreen>() != nullptr; }));
        QCOMPARE(m_f->events.take(QStringLiteral("video_call_ended")).size(), 1);
        QVERIFY(requests(QStringLiteral("/video/room/leave")) <= 1);
    }

    // Two presses of the end button and the partner's "endCall": one ending.
    void endsOnce()
    {
        VideoRoomScreenV2* room = openConnected(false);
        // The second press comes before the clock has moved, so the first ending cannot have
        // finished; the room has to remember from the first call on that it is ending.
        room->handleEndCall(true);
        room->handleEndCall(true);
        deliver(kNativeRoomPartner, QString::fromLatin1(InCallMessage::kEndCall), InCallMessage::endCallData(1));
        QVERIFY(run([this] { return topAs<VideoCallResultsScreen>() != nullptr; }));
        // A second ending would still need time for its requests, so another second passes before
        // they are counted.
        settle(1000);
        QCOMPARE(m_f->events.take(QStringLiteral("video_call_ended")).size(), 1);
        QCOMPARE(requests(QStringLiteral("/video/room/leave")), 1);
        QCOMPARE(requests(QStringLiteral("/video/session/end")), 1);
        QCOMPARE(sentTypes().count(QStringLiteral("endCall")), 1);
        // Home and the results: the results took the room's place. A second ending would have left
        // a third route or replaced the results again.
        QCOMPARE(m_root->navigator.depth(), 2);
    }

    // The backend's session end is given up after 15 s; the results follow then.
    void sessionEndGivenUpAfter15Seconds()
    {
        // Accepts the request and never answers, so nothing but the room's own time limit can end
        // the wait.
        m_f->server.on("POST", "/video/session/end", FakeResponse::manual([](ResponseWriter*) {}));
        VideoRoomScreenV2* room = openConnected(false);
        room->endCall();
        // The measurement starts when the request has reached the server, not at endCall(),
        // because the steps that come before it in the ending take time of their own.
        QVERIFY(run([this] { return requests(QStringLiteral("/video/session/end")) == 1; }, 2000));
        const qint64 asked = m_f->clock.monotonicMs();
        QVERIFY(run([this] { return topAs<VideoCallResultsScreen>() != nullptr; }, 20'000));
        const qint64 waited = m_f->clock.monotonicMs() - asked;
        // The request is seen a little after it was sent and the results a little after the limit,
        // so 100 ms are allowed on either side of 15 s.
        QVERIFY2(waited >= 14'900 && waited <= 15'100, qPrintable(QString::number(waited)));
        QCOMPARE(m_log->linesStartingWith(QStringLiteral("⚠️ VideoRoomV2: Error ending session: ")).size(), 1);
    }

    // ---- counting successful connections ----

    void counting_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<qint64>("count");
        // The two rows around the limit show that it is inclusive: 119,900 ms is not counted,
        // 120,000 ms is.
        QTest::newRow("119.9 s") << qint64(119'900) << "completed" << false << qint64(0);
        QTest::newRow("120 s") << qint64(120'000) << "completed" << false << qint64(1);
        QTest::newRow("extended") << qint64(130'000) << "extended" << false << qint64(1);
        QTest::newRow("the same room again") << qint64(120'000) << "completed" << true << qint64(1);
        // Length does not make up for the reason: ten minutes is five times the limit, yet leaving
        // early or being disconnected counts nothing.
        QTest::newRow("left early after 10 min") << qint64(600'000) << "leftEarly" << false << qint64(0);
        QTest::newRow("disconnected after 10 min") << qint64(600'000) << "disconnected" << false << qint64(0);
    }
    void counting()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, reason);
        QFETCH(bool, twice);
        QFETCH(qint64, count);
        // Any text other than the three named here becomes disconnected, so a misspelt reason in a
        // row would not be noticed.
        const SessionEndReason why = reason == QLatin1String("completed") ? SessionEndReason::completed
            : reason == QLatin1String("extended")                         ? SessionEndReason::extended
            : reason == QLatin1String("leftEarly")                        ? SessionEndReason::leftEarly
                                                                          : SessionEndReason::disconnected;
        // The second round opens a new room object under the same room id. What keeps the total at
        // 1 is the saved list of counted sessions, not anything the first room remembers.
        for (int round = 0; round < (twice ? 2 : 1); ++round) {
            VideoRoomScreenV2* room = openConnected(false);
            // The start is moved back instead of the clock forward. Advancing ten minutes would
            // also run the countdown to zero and bring the times-up handling into the test. As no
            // time passes before endCall(), the elapsed time is exactly the row's value.
            room->controller()->callStartTime = Clock::instance().now().addMSecs(-elapsedMs);
            room->endCall(why);
            QVERIFY(run([this] { return topAs<VideoCallResultsScreen>() != nullptr; }));
        }
        // A missing key means nothing was ever counted and reads as 0.
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("successful_connects_user-me")).value_or(0), count);
        if (twice)
            QCOMPARE(
                m_log->linesStartingWith(QStringLiteral("📊 VideoRoomV2: Session room-42 already counted")).size(), 1);
    }

    // ---- calls between friends ----

    void friendCallEndsToFirstRoute_data()
    {
        QTest::addColumn<bool>("partnerNeverComes");
        QTest::newRow("ended by the user") << false;
        QTest::newRow("the friend never joins") << true;
    }
    void friendCallEndsToFirstRoute()
    {
        QFETCH(bool, partnerNeverComes);
        // A route between home and the room. Without it, going back one step and going back to the
        // first route would end in the same place.
        m_root->navigator.push(new QLabel(QStringLiteral("conversation")));
        VideoRoomScreenV2* room = openConnected(true, !partnerNeverComes);
        // Ten minutes would be enough to count a matched call, so the missing preference checked
        // at the end shows that a call between friends is left out whatever its length.
        room->controller()->callStartTime = Clock::instance().now().addSecs(-600);
        // With nobody else in the call the room gives up by itself after 30 s; no button is
        // pressed in this row.
        if (partnerNeverComes)
            m_f->clock.advance(30'000);
        else
            room->handleEndCall();
        QVERIFY(run([this] { return m_root->navigator.depth() == 1; }));
        settle(500);
        QCOMPARE(m_root->top(), QStringLiteral("home"));
        QCOMPARE(requests(QStringLiteral("/video/session/end")), 0);
        QCOMPARE(requests(QStringLiteral("/video/matchmaking/join")), 0);
        // The meeting is still left properly, though the backend is told of no session end and no
        // new match is looked for.
        QCOMPARE(requests(QStringLiteral("/video/room/leave")), 1);
        QVERIFY(m_requeues.isEmpty());
        QVERIFY(!Preferences::instance().getInt(QStringLiteral("successful_connects_user-me")));
    }

    // ---- the partner leaves ----

    // Around the grace period after a paid extension: a refund before 120 s, the partner-left
    // dialog from then on.
    void partnerLeavesAroundGracePeriod_data()
    {
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<bool>("refund");
        // The grace period is half open: at 119 s the coins come back, at exactly 120 s they no
        // longer do.
        QTest::newRow("119 s") << qint64(119'000) << true;
        QTest::newRow("120 s") << qint64(120'000) << false;
    }
    void partnerLeavesAroundGracePeriod()
    {
        QFETCH(qint64, afterMs);
        QFETCH(bool, refund);
        VideoRoomScreenV2* room = openConnected(false);
        room->onExtensionPurchaseComplete(ArcadeExtension::fifteenMinutes, true);
        m_f->clock.advance(afterMs);
        // Removes the partner by attendee id, the one set in partner(), and not by user id.
        m_meeting->removeAttendee(QStringLiteral("partner-1"));
        // Either outcome appears as a route above the room, so the wait ends at whichever comes;
        // the next line tells them apart.
        QVERIFY(run([this] { return top() != m_room; }, 2000));
        QCOMPARE(qobject_cast<GracePeriodRefundDialog*>(top()) != nullptr, refund);
        // The refund has already been asked for when its dialog is on top, so no further wait is
        // needed before counting.
        QCOMPARE(requests(QStringLiteral("/credits/refund")), refund ? 1 : 0);
        if (refund) {
            // This title belongs to a refund the backend accepted. refundTexts() shows the other
            // one, "Refund Credited", for accepted = false.
            QCOMPARE(WidgetTest::find<QLabel>(top(), QStringLiteral("refundTitle"))->text(),
                QStringLiteral("Coins Refunded!"));
            // The paid amount and the grace flag are both cleared with the refund, so no coins
            // remain on record that could be given back again.
            QCOMPARE(room->controller()->extensionCoinsPaid, 0.0);
            QVERIFY(!room->controller()->isInGracePeriod);
        } else {
            QVERIFY(WidgetTest::findByText(top(), QStringLiteral("Maya left the call")));
        }
    }

    // "Find someone new" puts the user back into the queue; a no-show says so on the waiting screen.
    void requeue_data()
    {
        QTest::addColumn<bool>("noShow");
        QTest::newRow("partner left, find someone new") << false;
        QTest::newRow("partner never came") << true;
    }
    void requeue()
    {
        QFETCH(bool, noShow);
        VideoRoomScreenV2* room = openConnected(false, !noShow);
        if (noShow) {
            // Here the wait itself leads to the queue, without a dialog or a click; in the other
            // row the user chooses it.
            m_f->clock.advance(30'000);
        } else {
            m_meeting->removeAttendee(QStringLiteral("partner-1"));
            QVERIFY(run([this] { return top() != m_room; }, 2000));
            WidgetTest::click(WidgetTest::findByText(top(), QStringLiteral("Find someone new")));
            // A dialog or times-up path meanwhile starts nothing.
            QVERIFY(room->isEndingCall());
        }
        // Joining the queue goes through the backend, so the waiting screen comes only after some
        // time on the clock.
        QVERIFY(run([this] { return m_root->top() == QLatin1String("waiting"); }));
        QCOMPARE(m_requeues.size(), 1);
        QCOMPARE(m_requeues[0].token, QStringLiteral("id-token-1"));
        QCOMPARE(m_requeues[0].showNoShow, noShow);
        QVERIFY(m_requeues[0].hadService);
        // Home and the waiting screen: both the partner-left dialog and the room beneath it are
        // gone.
        QCOMPARE(m_root->navigator.depth(), 2);
        QCOMPARE(requests(QStringLiteral("/video/room/leave")), 1);
        // Requeueing leaves the room but is not an ending: no session end goes to the backend and
        // no "endCall" to the partner.
        QCOMPARE(requests(QStringLiteral("/video/session/end")), 0);
        QVERIFY(!sentTypes().contains(QStringLiteral("endCall")));
    }

    // A mock match has no real queue to return to, so the request ends the call as usual and the
    // waiting-screen factory is never asked.
    void requeueInMockModeShowsResults()
    {
        VideoRoomScreenV2* room = open({});
        room->requeueForMatchmaking();
        QVERIFY(run([this] { return topAs<VideoCallResultsScreen>() != nullptr; }));
        QVERIFY(m_requeues.isEmpty());
    }

    // ---- the refund dialog's texts and the room's formats ----

    void refundTexts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("line");
        // The word is singular for exactly 1; 0.25 takes the plural. Amounts lose trailing zeros,
        // so 5.0 reads "5" while 2.5 and 0.25 keep their decimals.
        QTest::newRow("one coin") << 1.0 << "1"
                                  << "As part of our grace period policy, we've refunded your 1 coin.";
        QTest::newRow("two and a half") << 2.5 << "2.5"
                                        << "As part of our grace period policy, we've refunded your 2.5 coins.";
        QTest::newRow("whole") << 5.0 << "5"
                               << "As part of our grace period policy, we've refunded your 5 coins.";
        QTest::newRow("a quarter") << 0.25 << "0.25"
                                   << "As part of our grace period policy, we've refunded your 0.25 coins.";
    }
    void refundTexts()
    {
        QFETCH(double, amount);
        QFETCH(QString, formatted);
        QFETCH(QString, line);
        QCOMPARE(VideoRoomScreenV2::formatCoinAmount(amount), formatted);
        QCOMPARE(GracePeriodRefundDialog::refundLine(amount), line);
        // An empty partner name makes the sentence begin with "Your match". The 42 s go into the
        // text as given; the dialog does no timing of its own.
        GracePeriodRefundDialog dialog(
            { .partnerName = QString(), .elapsedSeconds = 42, .accepted = false, .amount = amount }, {}, {});
        QCOMPARE(
            WidgetTest::find<QLabel>(&dialog, QStringLiteral("refundAmount"))->text(), QStringLiteral("+") + formatted);
        QCOMPARE(WidgetTest::find<QLabel>(&dialog, QStringLiteral("refundTitle"))->text(),
            QStringLiteral("Refund Credited"));
        QCOMPARE(WidgetTest::find<QLabel>(&dialog, QStringLiteral("refundText"))->text(),
            QStringLiteral("Your match left the call only 42 seconds after the extension.\n\n") + line);
    }

    void formatDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        // Parts of a second are cut off, not rounded: 125,900 ms is 125 s, which is 2 * 60 + 5 and
        // so "02:05", although 126 s would be nearer.
        QTest::newRow("125 s") << qint64(125'900) << "02:05";
        // There is no hours field, so the minutes simply run past 59.
        QTest::newRow("an hour is not capped") << qint64(3'600'000) << "60:00";
    }
    void formatDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(VideoRoomScreenV2::formatDuration(std::chrono::milliseconds(ms)), text);
    }

    // ---- time limit and extensions ----

    // The sheet opens at zero only while the call is healthy and no sheet is open; the camera is
    // paused for it, the microphone is not.
    void timesUpHealthGuard_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("opens");
        QTest::newRow("mock match") << "mock" << true;
        QTest::newRow("real call with the partner") << "partner" << true;
        QTest::newRow("real call, partner never joined") << "alone" << false;
    }
    void timesUpHealthGuard()
    {
        QFETCH(QString, call);
        QFETCH(bool, opens);
        VideoRoomScreenV2* room
            = call == QLatin1String("mock") ? open({}) : openConnected(false, call == QLatin1String("partner"));
        // Joining may already have toggled something, so the checks below compare with the counts
        // taken here.
        const int toggles = m_meeting->toggleVideoCount;
        const int mutes = m_meeting->toggleMuteCount;
        // A short round: with 2 s on it, 3.5 s later zero is well behind, yet the 30 s after which
        // a missing partner ends the call are far off. The "alone" row therefore tests the guard
        // and not the no-show.
        room->controller()->setCallDuration(std::chrono::seconds(2));
        room->startCallTimer();
        m_f->clock.advance(3500);
        settle(1000);
        QCOMPARE(qobject_cast<ExtensionModal*>(top()) != nullptr, opens);
        QCOMPARE(room->controller()->isExtensionModalOpen, opens);
        if (!opens)
            return;
        QVERIFY(!room->controller()->isVideoEnabled());
        // A real call pauses its camera through the meeting, one toggle. A mock room has no
        // meeting, so just the controller's state changes.
        QCOMPARE(m_meeting->toggleVideoCount, toggles + (call == QLatin1String("mock") ? 0 : 1));
        QCOMPARE(m_meeting->toggleMuteCount, mutes);
        // With one sheet open, asking for either kind must not stack another, so the depth stays
        // as it is.
        const int depth = m_root->navigator.depth();
        room->showTimesUpModal();
        room->showExtensionModal();
        QCOMPARE(m_root->navigator.depth(), depth);
    }

    void ownExtension_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("coverBoth");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<qint64>("durationS");
        QTest::addColumn<double>("coins");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<QString>("message");
        // The round is set to 900 s, not to 60 + 900 = 960. Covering both doubles the price from
        // one coin to two and leaves the time the same.
        QTest::newRow("15 min for one coin") << int(ArcadeExtension::fifteenMinutes) << false << true << qint64(900)
                                             << 1.0 << false << "+15 minutes added";
        QTest::newRow("15 min for both, two coins") << int(ArcadeExtension::fifteenMinutes) << true << true
                                                    << qint64(900) << 2.0 << false << "+15 minutes added";
        // Unlimited leaves the 60 s on the clock untouched and sets a flag instead. It costs no
        // coins here, so no grace period starts although it takes the paid path, and it does not
        // raise the extension count.
        QTest::newRow("unlimited") << int(ArcadeExtension::unlimited) << false << true << qint64(60) << 0.0 << true
                                   << "Friend request sent!";
        QTest::newRow("15 min granted free") << int(ArcadeExtension::fifteenMinutes) << false << false << qint64(900)
                                             << 0.0 << false << "+15 minutes added";
    }
    void ownExtension()
    {
        QFETCH(int, choice);
        QFETCH(bool, coverBoth);
        QFETCH(bool, paid);
        QFETCH(qint64, durationS);
        QFETCH(double, coins);
        QFETCH(bool, unlimited);
        QFETCH(QString, message);
        VideoRoomScreenV2* room = openConnected(false);
        VideoRoomController* c = room->controller();
        c->setCallDuration(std::chrono::seconds(60));
        // The first path charges coins, the second grants the same extension without any. Apart
        // from coins and grace period the outcome is the same: time, count, notice and message to
        // the partner.
        if (paid)
            room->handleCoinExtension(ArcadeExtension(choice), coverBoth);
        else
            room->handleArcadeExtension(ArcadeExtension(choice), coverBoth);
        QCOMPARE(c->callDuration(), std::chrono::seconds(durationS));
        QCOMPARE(c->extensionCoinsPaid, coins);
        QCOMPARE(c->isInGracePeriod, coins > 0);
        QCOMPARE(c->isUnlimited, unlimited);
        QCOMPARE(c->extensionCount, unlimited ? 0 : 1);
        QCOMPARE(c->extensionSuccessMessage, message);
        QVERIFY(c->showExtensionSuccess);
        // Sending is asynchronous, so the message is waited for before it is read.
        QVERIFY(run([this] { return !m_meeting->sentMessages.isEmpty(); }, 1000));
        const InCallMessage::Envelope sent = InCallMessage::read(m_meeting->sentMessages.last());
        QCOMPARE(sent.type, QStringLiteral("extension"));
        // get<std::string>() throws when the member is of another kind, so this checks the kind as
        // well as the value the partner's side will read.
        QCOMPARE(sent.data["extensionType"].get<std::string>(), unlimited ? "unlimited" : "fifteenMinutes");
        QCOMPARE(sent.data["coverBoth"].get<bool>(), coverBoth);
        // The two steps bracket the moment the notice goes: still up after 2400 ms, gone at 2600
        // ms.
        m_f->clock.advance(2400);
        QVERIFY(c->showExtensionSuccess);
        m_f->clock.advance(200);
        QVERIFY(!c->showExtensionSuccess);
    }

    void partnerExtension_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("coverBoth");
        QTest::addColumn<qint64>("durationS");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("committed");
        QTest::newRow("15 min for both") << "fifteenMinutes" << true << qint64(900) << false
                                         << "Your match covered your fee! +15 min" << false;
        QTest::newRow("unlimited for both")
            << "unlimited" << true << qint64(60) << true << "Friend request received!" << false;
        // The partner paid just for their own side, so nothing changes here except the flag that
        // says they have committed: no time, no notice, no count.
        QTest::newRow("for themselves only") << "fifteenMinutes" << false << qint64(60) << false << "" << true;
        QTest::newRow("no type") << "" << true << qint64(60) << false << "" << false;
    }
    void partnerExtension()
    {
        QFETCH(QString, type);
        QFETCH(bool, coverBoth);
        QFETCH(qint64, durationS);
        QFETCH(bool, unlimited);
        QFETCH(QString, message);
        QFETCH(bool, committed);
        VideoRoomScreenV2* room = open({});
        VideoRoomController* c = room->controller();
        c->setCallDuration(std::chrono::seconds(60));
        Json data = { { "coverBoth", coverBoth } };
        // For the "no type" row the member is left out altogether and not sent as an empty text.
        if (!type.isEmpty())
            data["extensionType"] = type.toStdString();
        // Given to the room directly, already decoded, since a mock room has no engine. The path
        // through the engine is tested in extensionOfTheWrongKind().
        room->handleDataMessage(QStringLiteral("extension"), data, kNativeRoomPartner);
        QCOMPARE(c->callDuration(), std::chrono::seconds(durationS));
        QCOMPARE(c->isUnlimited, unlimited);
        QCOMPARE(c->extensionSuccessMessage, message);
        QCOMPARE(c->partnerCommittedNotifier().value(), committed);
        // Reads as (no message or unlimited) ? 0 : 1, so just the first row, where 15 minutes were
        // really added, expects 1.
        QCOMPARE(c->extensionCount, message.isEmpty() || unlimited ? 0 : 1);
    }

    // An "extension" whose members are of another kind changes nothing: not the time, the
    // notifiers, the count nor the notices. The engine's receive path logs the failure.
    void extensionOfTheWrongKind_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("coverBoth is text") << R"({"extensionType":"fifteenMinutes","coverBoth":"true"})";
        // A number is not taken for a truth value: 1 is refused just like the text "true".
        QTest::newRow("coverBoth is a number") << R"({"extensionType":"fifteenMinutes","coverBoth":1})";
        // Here coverBoth is well formed and the type is not, which shows that the valid half is
        // not applied on its own.
        QTest::newRow("extensionType is a number") << R"({"extensionType":15,"coverBoth":true})";
    }
    void extensionOfTheWrongKind()
    {
        QFETCH(QString, data);
        VideoRoomScreenV2* room = openConnected(false);
        VideoRoomController* c = room->controller();
        c->setCallDuration(std::chrono::seconds(60));
        // Opening the call may have left notices already, so the number is remembered and
        // compared, not expected to be zero.
        const qsizetype notices = room->notices().size();
        // A real call is needed, because the failure is caught and logged where the engine hands
        // the message to its listener. The checks follow without advancing the clock: the message
        // is handled within deliver().
        deliver(kNativeRoomPartner, QStringLiteral("extension"), Json::parse(data.toStdString()));
        QCOMPARE(c->callDuration(), std::chrono::seconds(60));
        QVERIFY(!c->partnerExtendedNotifier().value());
        QVERIFY(!c->partnerCommittedNotifier().value());
        QVERIFY(!c->partnerPaidForUnlimited);
        QCOMPARE(c->extensionCount, 0);
        QVERIFY(!c->showExtensionSuccess);
        QCOMPARE(room->notices().size(), notices);
        QCOMPARE(m_log->linesStartingWith(QStringLiteral("❌ ChimeService: Message listener failed")).size(), 1);
        // A well-formed one after it is applied as usual.
        deliver(kNativeRoomPartner, QStringLiteral("extension"),
            Json { { "extensionType", "fifteenMinutes" }, { "coverBoth", true } });
        QCOMPARE(c->callDuration(), std::chrono::seconds(900));
    }

    // The notices carry the exact texts; the check or the heart is drawn beside the text.
    void noticesWithTheirIcons_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("tone");
        using Notice = VideoRoomScreenV2::Notice;
        QTest::newRow("connection restored")
            << "restored"
            << "Connection restored" << int(Notice::Icon::check) << int(Notice::Tone::success);
        QTest::newRow("a friend request")
            << "unlimited"
            << "Your match sent you a friend request!" << int(Notice::Icon::heart) << int(Notice::Tone::pink);
        QTest::newRow("the fee covered") << "fifteen"
                                         << "Your match covered your extension fee!" << int(Notice::Icon::heart)
                                         << int(Notice::Tone::pink);
        QTest::newRow("more time") << "heart"
                                   << "You want more time!" << int(Notice::Icon::check) << int(Notice::Tone::success);
    }
    void noticesWithTheirIcons()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, tone);
        VideoRoomScreenV2* room = open({});
        // isVisible() is true only when all parent widgets are shown too, so the navigator must be
        // on screen before the pill can be checked.
        m_root->navigator.show();
        if (trigger == u"restored")
            room->onControllerConnectionRestored();
        else if (trigger == u"heart")
            room->handleUserExtendChoice(CoinsAction::extend15Min);
        else
            room->handleDataMessage(QStringLiteral("extension"),
                Json { { "extensionType", trigger == u"unlimited" ? "unlimited" : "fifteenMinutes" },
                    { "coverBoth", true } },
                kNativeRoomPartner);
        QVERIFY(!room->notices().isEmpty());
        // Other notices may have come before, so the newest one is the one the trigger caused.
        const VideoRoomScreenV2::Notice& shown = room->notices().last();
        QCOMPARE(shown.text, text);
        QCOMPARE(int(shown.icon), icon);
        QCOMPARE(int(shown.tone), tone);
        auto* pill = room->findChild<NoticePill*>(QStringLiteral("roomNotice"));
        QVERIFY(pill && pill->isVisible());
        QCOMPARE(pill->text(), text);
        QVERIFY(pill->icon().has_value());
    }

    // A partner's shared question turns the open deck's pages to it after the frame, then the
    // deck sends again; before any question is loaded the button only logs.
    void icebreakerPagerFollowsThePartner()
    {
        VideoRoomScreenV2* room = open({});
        m_root->navigator.show();
        // The questions load asynchronously, and the index 7 of the message below needs a loaded
        // list to point into.
        QVERIFY(run([room] { return !room->icebreakerFeature()->questions().isEmpty(); }, 5000));
        m_f->clock.advance(5000); // past the first 5 s of the call
        room->handleDataMessage(
            QStringLiteral("icebreaker"), Json { { "isVisible", true }, { "questionIndex", 7 } }, kNativeRoomPartner);
        QVERIFY(room->icebreakerFeature()->isVisible());
        QCOMPARE(room->icebreakerFeature()->currentIndex(), 7);
        IcebreakerOverlay* pages = room->layers()->icebreakerOverlay();
        QVERIFY(pages->isVisible());
        // The feature already stands at question 7 while the pages still show the first one; the
        // jump is put off until the clock moves, hence the single millisecond below.
        QCOMPARE(pages->position(), 0.0);
        m_f->clock.advance(1);
        QCOMPARE(pages->position(), 7.0);
        // While this flag is set the deck is following the partner and does not send the change
        // back. It is still up after the jump and falls within the next 100 ms.
        QVERIFY(room->icebreakerFeature()->isSyncing());
        m_f->clock.advance(100);
        QVERIFY(!room->icebreakerFeature()->isSyncing());

        // A call between friends loads no questions.
        NativeArgs friendArgs;
        // No room id or token is given, so this is a mock room too; the friend flag alone keeps
        // the questions from loading.
        friendArgs.isDMCall = true;
        VideoRoomScreenV2* friendCall = open(friendArgs);
        QVERIFY(friendCall->icebreakerFeature()->questions().isEmpty());
        friendCall->onIcebreakerTap();
        QCOMPARE(m_log->linesStartingWith(QStringLiteral("🎲 No icebreaker questions loaded yet")).size(), 1);
    }

    // A meeting lost mid-call (the meeting page crashed) is a lost connection: the room shows
    // "reconnecting", the countdown holds, nobody "left the call"; the engine joins again and
    // the room says "Connection restored".
    void lostMeetingReconnects_data()
    {
        QTest::addColumn<bool>("friendCall");
        QTest::newRow("a call between friends") << true;
        QTest::newRow("a matched call") << false;
    }
    void lostMeetingReconnects()
    {
        QFETCH(bool, friendCall);
        VideoRoomScreenV2* room = openConnected(friendCall);
        VideoRoomController* c = room->controller();
        // Lets the countdown of a matched call leave its starting value, so that holding it
        // differs from resetting it.
        m_f->clock.advance(3000);
        const auto left = c->callDuration();
        const int depth = m_root->navigator.depth();

        m_meeting->loseMeeting();
        QVERIFY(c->isReconnecting());
        QVERIFY(!c->chimeService()->isConnected());
        // Losing the meeting also loses sight of its attendees; that must not be read as the
        // partner leaving, which would open the partner-left dialog and change the depth checked
        // next.
        QVERIFY(!c->partnerLeft());
        QCOMPARE(m_root->navigator.depth(), depth);
        // Stays short of the 3 s at which the engine first tries again, so the room is certainly
        // still reconnecting when the held countdown and the two seconds are read.
        m_f->clock.advance(2000);
        QCOMPARE(c->callDuration(), left);
        QCOMPARE(c->reconnectingSeconds(), 2);

        // The engine's first reconnection joins 3 s after the loss; the partner comes back.
        QVERIFY(run([c] { return c->chimeService()->isConnected() && !c->chimeService()->isReconnecting(); }, 5000));
        m_meeting->putAttendee(partner());
        // The engine's state and the controller's are separate: the first was waited for above,
        // the second is waited for here, after the partner is back in the meeting.
        QVERIFY(run([c] { return !c->isReconnecting(); }, 5000));
        QVERIFY(!c->partnerLeft());
        QCOMPARE(m_root->navigator.depth(), depth);
        QCOMPARE(room->notices().last().text, QStringLiteral("Connection restored"));
        m_f->clock.advance(1000);
        // The round's clock goes on; a call between friends has none.
        QCOMPARE(c->callDuration() < left, !friendCall);
        // Camera and microphone are on again after the rejoin, without the user doing anything.
        QVERIFY(c->chimeService()->isVideoEnabled() && c->chimeService()->isAudioEnabled());
        // The partner leaving for real afterwards is still told.
        m_meeting->removeAttendee(QStringLiteral("partner-1"));
        QVERIFY(c->partnerLeft());
    }

    // A machine without a camera or a microphone still joins: the camera shows off, and without
    // a microphone the call stays muted and a short notice says why, once. The microphone's
    // controls are never disabled: M and a tap on the button (the video call's and the audio-only
    // call's) ask the meeting like any toggle, which refuses to unmute, and the controls show.
    void joinsWithoutDevices_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<QString>("toggle");
        QTest::newRow("everything, M") << true << true << "M";
        QTest::newRow("no camera, M") << false << true << "M";
        QTest::newRow("no microphone, M") << true << false << "M";
        QTest::newRow("no microphone, the button") << true << false << "button";
        QTest::newRow("no microphone, audio-only mute") << true << false << "audio";
        QTest::newRow("neither, M") << false << false << "M";
    }
    void joinsWithoutDevices()
    {
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        QFETCH(QString, toggle);
        // Set before the room opens, because the missing microphone is noticed while joining.
        m_meeting->setDevices({ .camera = camera, .microphone = microphone });
        // The "audio" row is both audio-only and a call between friends. It needs arguments
        // openConnected() cannot pass, so the wait for the connection is written out below.
        NativeArgs args = nativeRoomArgs(toggle == u"audio");
        args.isAudioOnly = toggle == u"audio";
        VideoRoomScreenV2* room = open(args);
        QVERIFY(run([room] {
            VideoRoomController* c = room->controller();
            return c->chimeService() && !c->isJoiningChime() && c->chimeService()->isConnected();
        }));
        m_meeting->putAttendee(partner());
        QVERIFY(run([room] { return room->controller()->partnerJoined(); }, 1000));
        VideoRoomController* c = room->controller();
        if (!args.isAudioOnly)
            QCOMPARE(c->isVideoEnabled(), camera);
        QCOMPARE(c->isMicEnabled(), microphone);
        QCOMPARE(c->isMicAvailable(), microphone);
        const QString missing = QString::fromLatin1(InCallNotice::kNoMicrophone);
        // Counts by exact text over all notices so far, so it can show that the explanation came
        // once and, after the toggle, that it did not come again.
        const auto noticesOf = [room, &missing] {
            return std::count_if(room->notices().begin(), room->notices().end(),
                [&](const VideoRoomScreenV2::Notice& notice) { return notice.text == missing; });
        };
        QCOMPARE(noticesOf(), microphone ? 0 : 1);
        // The controls start hidden; without this, finding them shown at the end would say nothing
        // about the toggle.
        QVERIFY(!room->showControls());

        const int mutes = m_meeting->toggleMuteCount;
        if (toggle == u"M") {
            // Passed straight to the room's handler, so the test depends neither on keyboard focus
            // nor on an active window. The return value says that the room took the key.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
            QVERIFY(room->handleHardwareKeyboardEvent(&key));
        } else if (toggle == u"button") {
            // The button has to be on screen before it can be clicked, and the wait gives the
            // controls time to come in. In this row the later check means that they stay shown.
            room->setControlsShown(true);
            settle(500);
            auto* controls = room->findChild<CallControls*>();
            QVERIFY(controls && controls->micButton()->isEnabled());
            QTest::mouseClick(controls->micButton(), Qt::LeftButton, {}, controls->micButton()->rect().center());
        } else {
            TaskTest::start(room->toggleAudioOnlyMute());
        }
        settle(1000);
        // Counted even without a microphone: the request reaches the meeting and is refused there,
        // not held back by the room.
        QCOMPARE(m_meeting->toggleMuteCount, mutes + 1);
        // With a microphone it is muted now; without one it stays muted.
        QVERIFY(!c->isMicEnabled());
        QCOMPARE(noticesOf(), microphone ? 0 : 1);
        if (toggle != u"audio")
            QVERIFY(room->showControls());
        // The partner is seen and heard all the same.
        QVERIFY(c->partnerJoined());
    }

    // The photo of a call is saved without the partner's id ("partner_user_id" is the empty
    // text), while a report from the same call names the partner, whom the engine knows.
    void photoSavesNoPartnerWhileReportNamesThem()
    {
        // Saving a photo takes three requests: ask for an upload address, PUT the picture there,
        // then save the record. The address given out points back to this server, so the upload
        // stays in the test.
        m_f->server.on("POST", "/video/photo/upload-url",
            FakeResponse::json({ { "photo_id", "p-1" }, { "upload_url", m_f->server.url("/put/1").toStdString() } }));
        m_f->server.on("PUT", "/put/1", FakeResponse::empty(200));
        m_f->server.on("POST", "/video/photo/save", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/safety/report", FakeResponse::json({ { "success", true } }));
        m_root->navigator.resize(400, 800);
        m_root->navigator.show();
        VideoRoomScreenV2* room = openConnected(false);
        QCOMPARE(room->partnerUserId(), std::optional<QString>(kNativeRoomPartner));

        PhotoFeature* photo = room->photoFeature();
        // The first tap asks the partner for consent, the delivered response grants it, and the
        // second tap takes the photo. Without the wait in between, the second tap could come
        // before the consent is recorded.
        photo->onPhotoButtonTap();
        deliver(kNativeRoomPartner, QStringLiteral("photoResponse"), Json { { "approved", true } });
        QVERIFY(run([photo] { return photo->photosApproved(); }, 1000));
        photo->onPhotoButtonTap();
        QVERIFY(run([this] { return requests(QStringLiteral("/video/photo/save")) == 1; }, 10'000));
        const Json saved = m_f->server.requestsTo(QStringLiteral("/video/photo/save")).constFirst().json();
        // The text is compared whole. As Json keeps the members in the order received, their order
        // and the absence of further members are checked along with the values.
        QCOMPARE(QString::fromStdString(saved.dump()),
            QStringLiteral(R"({"photo_id":"p-1","room_id":")") + kNativeRoomId
                + QStringLiteral(R"(","partner_user_id":""})"));

        TaskTest::start(room->reportBlockFeature()->submitReport(QStringLiteral("Spam or scam")));
        QVERIFY(run([this] { return requests(QStringLiteral("/safety/report")) == 1; }, 5000));
        const Json report = m_f->server.requestsTo(QStringLiteral("/safety/report")).constFirst().json();
        // The empty default turns a missing member into an ordinary failed comparison instead of
        // an exception.
        QCOMPARE(QString::fromStdString(report.value("reported_user_id", std::string())), kNativeRoomPartner);
    }

    // A cover for both while the times-up sheet is open closes the sheet and is applied once.
    void partnerCoverWhileSheetOpenAppliedOnce()
    {
        VideoRoomScreenV2* room = open({});
        VideoRoomController* c = room->controller();
        // The countdown of a mock room is already running, so shortening it is enough; the sheet
        // opens by itself within the next 2.5 s.
        c->setCallDuration(std::chrono::seconds(1));
        m_f->clock.advance(2500);
        QVERIFY(qobject_cast<ExtensionModal*>(top()));
        room->handleDataMessage(QStringLiteral("extension"),
            Json { { "extensionType", "fifteenMinutes" }, { "coverBoth", true } }, kNativeRoomPartner);
        settle();
        QVERIFY(!qobject_cast<ExtensionModal*>(top()));
        // The extension reaches the room by two ways at once, the message and the closing sheet,
        // and must be applied by one of them: a count of 1.
        QCOMPARE(c->extensionCount, 1);
        QCOMPARE(c->callDuration(), std::chrono::seconds(900));
        // Another text than partnerExtension() expects for the same message, because here the open
        // sheet was answered by it.
        QCOMPARE(c->extensionSuccessMessage, QStringLiteral("Your match paid for you!\n2 min grace period applies"));
        // The camera was paused for the sheet, so closing it has to switch the camera back on.
        QVERIFY(c->isVideoEnabled());
        // The countdown had reached zero; one second taking 900 to 899 shows that it runs again,
        // and at single speed.
        m_f->clock.advance(1000);
        QCOMPARE(c->callDuration(), std::chrono::seconds(899));
    }
};

TALVIO_TEST_MAIN(TestNativeRoom)
#include "tst_native_room.moc"
