/*
 * Tests how CallService carries a friend call from ringing to its end or into a room, and how it
 * handles pushes for incoming calls. For an outgoing call, ringWith() scripts the server's
 * replies, call() starts the call, and moving the fixture's clock makes polls and time-outs fall
 * due. Results are read from the navigator's screens and the requests the server received. For an
 * incoming call, a FakeIncomingCall in the plugin registry records what is to be shown and sends
 * the accept or decline. CallService and the registry are singletons that outlive a test.
 */
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/platform/incoming_call_plugin.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

using Json = nlohmann::ordered_json;

const QString kCallId = QStringLiteral("call-1");
const QString kCallChannel = QStringLiteral("ch-1");
// Contains the id in kCallChannel, so the two have to change together; call-1 is likewise written
// out in the replies and status paths below.
const QString kMessagePath = QStringLiteral("/dm/channel/ch-1/message");

// The platform's incoming-call screen as a test drives it: it keeps what it was asked to show
// and sends the events the test gives it.
class FakeIncomingCall : public IncomingCallPlugin {
public:
    FakeIncomingCall()
        : IncomingCallPlugin(QString::fromLatin1(kChannel))
    {
    }
    // Finishes without suspending, so the call is already in the list when the awaited push
    // returns.
    QCoro::Task<> showIncomingCall(Call call) override
    {
        shown << call;
        co_return;
    }
    // nameCaller is Priya whatever the id, and no call type is sent unless extra holds one. A test
    // can thus tell what the service kept from the push.
    void send(EventKind kind, const QString& callId, QVariantMap extra = {})
    {
        emit callEvent({ kind,
            { { QStringLiteral("id"), callId }, { QStringLiteral("nameCaller"), QStringLiteral("Priya") },
                { QStringLiteral("extra"), extra } } });
    }
    QList<Call> shown;
};

Json callServiceMessage(const QString& content)
{
    return { { "message_id", "m-1" }, { "channel_id", "ch-1" }, { "sender_id", "me" },
        { "content", content.toStdString() }, { "created_at", "2026-01-15T12:00:00.000000+00:00" } };
}

} // namespace

class TestCallService : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<RootNavigator> m_root;

    // Rings with these status answers, the last one repeated.
    void ringWith(QList<FakeResponse> statuses)
    {
        // The id in this reply is the one the service puts into the status path, so it must match
        // the path registered next.
        m_f->server.on(
            "POST", "/call/initiate", FakeResponse::json({ { "call_id", "call-1" }, { "status", "ringing" } }, 201));
        m_f->server.onSequence("GET", "/call/status/call-1", std::move(statuses));
        m_f->server.on("POST", "/call/cancel", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", kMessagePath, [](const RecordedRequest& r) {
            return FakeResponse::json(
                callServiceMessage(QString::fromStdString(r.json()["content"].get<std::string>())));
        });
    }
    static FakeResponse status(const char* value, bool withRoom = false)
    {
        Json answer = { { "call_id", "call-1" }, { "status", value } };
        if (withRoom) {
            answer["room_id"] = "room-9";
            answer["chime_credentials"] = meetingCredentialsSample();
        }
        return FakeResponse::json(answer);
    }
    // Returns once initiateCall() has finished, with the ringing screen already up; the tests look
    // at ringing() straight after. The avatar's host ends in .invalid, a reserved name that does
    // not resolve, so no picture can come from it.
    void call(bool withChannel = true, const QString& type = QStringLiteral("video"))
    {
        TaskTest::waitForTask(CallService::instance().initiateCall(QStringLiteral("http://avatar.invalid/maya.png"),
            QStringLiteral("Maya Lin"), QStringLiteral("user-2"),
            withChannel ? std::optional<QString>(kCallChannel) : std::nullopt, type));
    }
    // Null unless the ringing screen is the topmost one. A screen pushed over it therefore also
    // reads as not ringing, which is why closingLeavesScreensAbove() counts the depth instead.
    OutgoingCallScreen* ringing() const { return qobject_cast<OutgoingCallScreen*>(m_root->navigator.currentScreen()); }
    QStringList sentContents() const
    {
        QStringList contents;
        for (const RecordedRequest& r : m_f->server.requestsTo(kMessagePath, "POST"))
            contents << QString::fromStdString(r.json()["content"].get<std::string>());
        return contents;
    }
    int requests(const QString& path) const { return int(m_f->server.requestsTo(path).size()); }
    // Lets the replies of requests already sent come in.
    // Lets the answers on their way arrive and their work run.
    void settle() { QVERIFY(ServerTime::settle()); }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("token-1")));
        m_root = std::make_unique<RootNavigator>();
    }
    void cleanup()
    {
        // The screens go while the server and clock of the fixture still exist. The plugin goes
        // too, or anIncomingPushWithoutThePlatformScreen() would find the one an earlier test
        // registered.
        m_root.reset();
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(IncomingCallPlugin::kChannel));
        m_f.reset();
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("three words") << "maya lin ortiz"
                                     << "ML";
        QTest::newRow("one word") << "Jonah"
                                  << "J";
        QTest::newRow("extra spaces") << "  priya   das "
                                      << "PD";
        // The emoji takes two UTF-16 units, so the first character has to be read as a whole code
        // point; a single QChar would be half of it. Upper-casing leaves it as it is.
        QTest::newRow("an emoji first") << QString::fromUtf16(u"😀 maya lin") << QString::fromUtf16(u"😀M");
        QTest::newRow("empty") << ""
                               << "";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(outgoingCallInitials(name), initials);
    }

    // How each way out of a ringing call is posted into the conversation, and when the call is
    // cancelled on the backend.
    void eachExit_data()
    {
        // exit holds the status the backend reports, or end for the End Call button, or an empty
        // string when nobody reacts and the ring time-out ends the call.
        QTest::addColumn<QString>("exit");
        QTest::addColumn<bool>("withChannel");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("cancels");
        // The message is compared as text, so the order of the keys and the missing spaces are
        // part of what is expected.
        const QString missed = R"(__CALL__{"call_type":"video","status":"missed","duration_seconds":0})";
        const QString cancelled = R"(__CALL__{"call_type":"video","status":"cancelled","duration_seconds":0})";
        // Cancels are counted by who ended the call: 0 when the backend reported the end, 1 when
        // this side did. The wording is separate: a declined call is posted as missed, a timed_out
        // one as cancelled, and the service's own time-out as missed.
        QTest::newRow("declined") << "declined" << true << missed << 0;
        QTest::newRow("cancelled") << "cancelled" << true << cancelled << 0;
        QTest::newRow("rang out") << "timed_out" << true << cancelled << 0;
        QTest::newRow("own time-out") << "" << true << missed << 1;
        QTest::newRow("end call") << "end" << true << cancelled << 1;
        // Without a channel there is nowhere to post, but the backend is still told when this side
        // ends the call.
        QTest::newRow("declined, no conversation") << "declined" << false << QString() << 0;
        QTest::newRow("own time-out, no conversation") << "" << false << QString() << 1;
        QTest::newRow("end call, no conversation") << "end" << false << QString() << 1;
    }
    void eachExit()
    {
        QFETCH(QString, exit);
        QFETCH(bool, withChannel);
        QFETCH(QString, content);
        QFETCH(int, cancels);
        const bool byStatus = exit != QLatin1String("end") && !exit.isEmpty();
        // The first poll finds the call ringing and the second finds it over, hence the two status
        // requests expected below. In the other cases the single ringing reply repeats for as long
        // as the service polls.
        ringWith(byStatus ? QList<FakeResponse> { status("ringing"), status(exit.toLatin1().constData()) }
                          : QList<FakeResponse> { status("ringing") });
        call(withChannel);
        QVERIFY(ringing());
        QCOMPARE(ringing()->statusText(), QStringLiteral("Video Calling..."));

        if (exit == QLatin1String("end")) {
            m_f->clock.advance(CallService::kStatusPollMs);
            QTest::mouseClick(ringing(), Qt::LeftButton, {}, ringing()->endCallRect().center());
        } else if (byStatus) {
            QVERIFY(ServerTime::runUntil(
                m_f->clock, [&] { return !ringing(); }, 2 * CallService::kStatusPollMs + 500));
            QCOMPARE(requests(QStringLiteral("/call/status/call-1")), 2);
        } else {
            // 14 polls fall due up to 100 ms before the time-out. The call still rings then and
            // nothing is cancelled; the last 100 ms bring the time-out itself.
            m_f->clock.advance(CallService::kRingTimeoutMs - 100);
            QVERIFY(WidgetTest::waitFor([&] { return requests(QStringLiteral("/call/status/call-1")) == 14; }));
            QVERIFY(ringing());
            QCOMPARE(requests(QStringLiteral("/call/cancel")), 0);
            m_f->clock.advance(100);
        }
        // The cancel and the message are separate requests, so the wait is for both counts
        // together; the exact contents are compared afterwards.
        QVERIFY(WidgetTest::waitFor([&] {
            return requests(QStringLiteral("/call/cancel")) == cancels
                && sentContents().size() == (content.isEmpty() ? 0 : 1);
        }));
        QVERIFY(!ringing());
        QCOMPARE(m_root->top(), QStringLiteral("home"));
        QCOMPARE(sentContents(), content.isEmpty() ? QStringList() : QStringList { content });
        // constFirst() needs a request to exist, so the id is checked only where a cancel is
        // expected.
        if (cancels > 0)
            QCOMPARE(QString::fromStdString(m_f->server.requestsTo(QStringLiteral("/call/cancel"))
                                                .constFirst()
                                                .json()["call_id"]
                                                .get<std::string>()),
                kCallId);
        QVERIFY(!CallService::instance().currentCallId());
        // Nothing polls after the end.
        const int polls = requests(QStringLiteral("/call/status/call-1"));
        m_f->clock.advance(10 * CallService::kStatusPollMs);
        settle();
        QCOMPARE(requests(QStringLiteral("/call/status/call-1")), polls);
    }

    // An answer to a status request sent before End Call changes nothing.
    void aLateAnswerIsDropped_data()
    {
        QTest::addColumn<QByteArray>("late");
        QTest::newRow("answered") << QByteArray("answered");
        QTest::newRow("declined") << QByteArray("declined");
    }
    void aLateAnswerIsDropped()
    {
        QFETCH(QByteArray, late);
        // The reply is held back for 1000 ms, which leaves time to end the call while the request
        // is open.
        ringWith({ status(late.constData(), true).after(1000) });
        call();
        m_f->clock.advance(CallService::kStatusPollMs);
        // The two requests are the initiate and the first status poll; End Call is clicked only
        // after the poll has reached the server.
        QVERIFY(m_f->server.waitForRequests(2));
        QTest::mouseClick(ringing(), Qt::LeftButton, {}, ringing()->endCallRect().center());
        // Moves past the 1000 ms delay, so the late reply falls due before the checks.
        m_f->clock.advance(2000);
        QVERIFY(WidgetTest::waitFor([&] { return requests(QStringLiteral("/call/cancel")) == 1; }));
        settle();
        QCOMPARE(m_root->top(), QStringLiteral("home"));
        QCOMPARE(m_root->navigator.depth(), 1);
        // A late answered would have opened room-9, and a late declined would have posted a missed
        // message; one cancelled message shows that neither was acted on.
        QCOMPARE(sentContents(),
            QStringList { R"(__CALL__{"call_type":"video","status":"cancelled","duration_seconds":0})" });
    }

    // The room replaces everything above the first screen; its arguments are the friend call's.
    void anAnswerOpensTheRoom_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("video") << "video";
        QTest::newRow("audio") << "audio";
    }
    void anAnswerOpensTheRoom()
    {
        QFETCH(QString, type);
        // Puts a screen between home and the ringing one, three in all. The depth of 2 below shows
        // that the room replaced both and left home.
        m_root->navigator.push(new QLabel(QStringLiteral("conversation")));
        ringWith({ status("ringing"), status("answered", true) });
        call(true, type);
        QCOMPARE(ringing()->statusText(),
            type == QLatin1String("audio") ? QStringLiteral("Audio Calling...") : QStringLiteral("Video Calling..."));
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return dynamic_cast<VideoRoomScreenV2*>(m_root->navigator.currentScreen()); }, 5000));
        auto* room = dynamic_cast<VideoRoomScreenV2*>(m_root->navigator.currentScreen());
        QCOMPARE(m_root->navigator.depth(), 2);
        QCOMPARE(m_root->navigator.routeAt(0)->widget()->objectName(), QStringLiteral("home"));
        QCOMPARE(room->args().roomId, QStringLiteral("room-9"));
        QCOMPARE(room->args().isDMCall, true);
        QCOMPARE(room->args().isAudioOnly, type == QLatin1String("audio"));
        QCOMPARE(room->args().partnerName, QStringLiteral("Maya Lin"));
        QCOMPARE(room->args().partnerAvatar, QStringLiteral("http://avatar.invalid/maya.png"));
        QVERIFY(room->args().token && !room->args().token->isEmpty());
        QVERIFY(sentContents().isEmpty());
        QCOMPARE(requests(QStringLiteral("/call/cancel")), 0);
        // The room joins its call: its join ends here, not in the next test.
        settle();
    }

    // "answered" without a room cannot be joined: the ringing screen goes with a notice.
    void anAnswerWithoutARoom()
    {
        QSignalSpy notices(&AppNotices::instance(), &AppNotices::notice);
        ringWith({ status("answered") });
        call();
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !ringing(); }, 3000));
        QCOMPARE(m_root->top(), QStringLiteral("home"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().at(1).toString(), QStringLiteral("Could not join the call"));
        QVERIFY(!CallService::instance().currentCallId());
    }

    // The service closes the ringing screen only, not a screen opened above it meanwhile.
    void closingLeavesScreensAbove()
    {
        ringWith({ status("declined") });
        call();
        auto* above = new QLabel(QStringLiteral("above"));
        above->setObjectName(QStringLiteral("above"));
        m_root->navigator.push(above);
        // Three screens are open: home, ringing and above. A depth of 2 says one is gone, and the
        // two checks after it show that it was the middle one.
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return m_root->navigator.depth() == 2; }, 3000));
        QCOMPARE(m_root->top(), QStringLiteral("above"));
        QCOMPARE(m_root->navigator.routeAt(0)->widget()->objectName(), QStringLiteral("home"));
    }

    void anIncomingPush_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("video");
        QTest::newRow("complete") << QVariantMap { { "call_id", "in-1" }, { "caller_name", "Priya" },
            { "call_type", "audio" } }
                                  << "Priya"
                                  << "Audio Call" << false;
        // Without data the name falls back to Incoming Call and the type to video; an empty name
        // in the next row is treated like a missing one.
        QTest::newRow("bare") << QVariantMap {} << "Incoming Call"
                              << "Video Call" << true;
        QTest::newRow("empty name") << QVariantMap { { "caller_name", "" }, { "call_type", "video" } }
                                    << "Incoming Call"
                                    << "Video Call" << true;
    }
    void anIncomingPush()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        QFETCH(bool, video);
        // The registry takes ownership in the next step, while this pointer keeps the fake within
        // reach until cleanup() unregisters it.
        auto* plugin = new FakeIncomingCall;
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(plugin));
        TaskTest::waitForTask(CallService::instance().handleIncomingCallPush(data));
        // The same push twice: both are shown, and where it names no call_id the two ids must
        // differ.
        TaskTest::waitForTask(CallService::instance().handleIncomingCallPush(data));
        QCOMPARE(plugin->shown.size(), 2);
        const IncomingCallPlugin::Call& shown = plugin->shown.constFirst();
        if (data.contains(QStringLiteral("call_id"))) {
            QCOMPARE(shown.id, data.value(QStringLiteral("call_id")).toString());
        } else {
            // A fresh version-4 id for each push.
            QCOMPARE(QUuid::fromString(shown.id).version(), QUuid::Random);
            QVERIFY(shown.id != plugin->shown.at(1).id);
        }
        QCOMPARE(shown.callerName, name);
        QCOMPARE(shown.subtitle, subtitle);
        QCOMPARE(shown.isVideo, video);
        QCOMPARE(shown.ringMs, 30'000);
        QCOMPARE(shown.acceptText, QStringLiteral("Accept"));
        QCOMPARE(shown.declineText, QStringLiteral("Decline"));
    }

    // Without the platform's screen (this desktop), a push shows nothing and opens nothing.
    void anIncomingPushWithoutThePlatformScreen()
    {
        LogCapture log;
        TaskTest::waitForTask(CallService::instance().handleIncomingCallPush({ { "call_id", "in-2" } }));
        QCOMPARE(m_root->navigator.depth(), 1);
        QCOMPARE(log.linesStartingWith(QStringLiteral("[CallService] Could not show the incoming call")).size(), 1);
        // The call is kept although showing it failed, and the push by itself sends nothing to the
        // backend.
        QVERIFY(CallService::instance().incomingCall(QStringLiteral("in-2")));
        QCOMPARE(m_f->server.requestCount(), 0);
    }

    // Accept answers the call and opens the room as the push described it; decline keeps it.
    void incomingEvents()
    {
        auto* plugin = new FakeIncomingCall;
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(plugin));
        // Runs after the plugin is registered and before the first event is sent; the push tests
        // above do without it.
        TaskTest::waitForTask(CallService::instance().init());
        m_f->server.on("POST", "/call/answer",
            FakeResponse::json({ { "call_id", "in-3" }, { "room_id", "room-3" },
                { "chime_credentials", meetingCredentialsSample() } }));
        m_f->server.on("POST", "/call/decline", FakeResponse::json({ { "success", true } }));
        TaskTest::waitForTask(CallService::instance().handleIncomingCallPush(
            { { "call_id", "in-4" }, { "caller_name", "Jonah" }, { "call_type", "audio" } }));
        plugin->send(IncomingCallPlugin::EventKind::decline, QStringLiteral("in-4"));
        QVERIFY(WidgetTest::waitFor([&] { return requests(QStringLiteral("/call/decline")) == 1; }));
        QCOMPARE(QString::fromStdString(m_f->server.requestsTo(QStringLiteral("/call/decline"))
                                            .constFirst()
                                            .json()["call_id"]
                                            .get<std::string>()),
            QStringLiteral("in-4"));
        // Declining tells the backend but leaves the call with the service, whereas accepting in-3
        // below removes it.
        QVERIFY(CallService::instance().incomingCall(QStringLiteral("in-4")));
        QCOMPARE(m_root->navigator.depth(), 1);

        TaskTest::waitForTask(CallService::instance().handleIncomingCallPush(
            { { "call_id", "in-3" }, { "caller_name", "Priya" }, { "call_type", "audio" } }));
        plugin->send(IncomingCallPlugin::EventKind::accept, QStringLiteral("in-3"));
        QVERIFY(
            WidgetTest::waitFor([&] { return dynamic_cast<VideoRoomScreenV2*>(m_root->navigator.currentScreen()); }));
        auto* room = dynamic_cast<VideoRoomScreenV2*>(m_root->navigator.currentScreen());
        QCOMPARE(room->args().roomId, QStringLiteral("room-3"));
        // Neither the accept event nor the answer reply names a call type, so audio can only come
        // from the push handled before.
        QCOMPARE(room->args().isAudioOnly, true);
        QCOMPARE(room->args().partnerName, QStringLiteral("Priya"));
        QVERIFY(!CallService::instance().incomingCall(QStringLiteral("in-3")));
        settle();
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class, or the test slots have no
// meta-object code to link.
TALVIO_TEST_MAIN(TestCallService)
#include "tst_call_service.moc"
