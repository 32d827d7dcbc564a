#include "app/config/env_config.h"
#include "app/platform/video_frame_sink.h"
#include "app/platform/web_meeting/web_meeting_client.h"
#include "app/utils/wire_json.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kToken = QStringLiteral("join-token-5f1c9a");

MeetingJoinInfo sampleJoinInfo()
{
    return MeetingJoinInfo {
        .meeting = { .meetingId = QStringLiteral("m-1"),
            .externalMeetingId = QStringLiteral("room-42"),
            .mediaRegion = QStringLiteral("us-east-1"),
            .audioHostUrl = QStringLiteral("audio.example:3478"),
            .audioFallbackUrl = QStringLiteral("wss://audio.example/calls/m-1"),
            .signalingUrl = QStringLiteral("wss://signal.example/control/m-1"),
            .turnControlUrl = QStringLiteral("https://turn.example/v2/turn_sessions") },
        .attendee
        = { .externalUserId = QStringLiteral("user-1"), .attendeeId = QStringLiteral("a-self"), .joinToken = kToken },
    };
}

QString jpegBase64(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return QString::fromLatin1(bytes.toBase64());
}

// A client whose page is a fake the test speaks for: it reads the operations the client runs and
// posts the page's events and replies.
struct WebMeetingRig {
    VirtualClock clock;
    LogCapture log;
    QPointer<FakeMeetingPageHost> host;
    int pagesMade = 0;
    WebMeetingClient client { [this] {
        ++pagesMade;
        auto made = std::make_unique<FakeMeetingPageHost>();
        host = made.get();
        return made;
    } };

    void post(const Json& event) const { host->post(WireJson::dump(event)); }
    void ready() const { post({ { "event", "ready" } }); }
    // The operations run so far, each as [name, id, arguments...].
    QList<Json> calls() const
    {
        QList<Json> calls;
        for (const QString& script : host->scripts) {
            const QString prefix = QStringLiteral("meetingClient.run(");
            if (script.startsWith(prefix))
                calls.append(WireJson::parse(script.mid(prefix.size()).chopped(1)));
        }
        return calls;
    }
    Json lastCall() const { return calls().isEmpty() ? Json() : calls().last(); }
    void reply(const Json& call, bool ok, const Json& value, const QString& error = {}) const
    {
        post({ { "event", "reply" }, { "id", call[1] }, { "ok", ok }, { "value", value }, { "error", error } });
    }
    bool joined()
    {
        client.configure(sampleJoinInfo());
        ready();
        auto join = TaskTest::start(client.join());
        reply(lastCall(), true, true);
        return join.finish().value();
    }
    // Moves the clock, the page answering the watchdog's pings but nothing else.
    void advanceAnsweringPings(qint64 ms)
    {
        for (qint64 moved = 0; moved < ms; moved += WebMeetingClient::kPingIntervalMs) {
            clock.advance(WebMeetingClient::kPingIntervalMs);
            // A page the client has let go answers nothing more.
            if (host)
                post({ { "event", "reply" }, { "id", 0 }, { "ok", true }, { "value", true } });
        }
    }
    void partnerWithTile() const
    {
        post({ { "event", "attendee" }, { "attendeeId", "a-partner" }, { "externalUserId", "partner-9" },
            { "present", true } });
        post({ { "event", "tile" }, { "tileId", 2 }, { "attendeeId", "a-partner" }, { "local", false } });
    }
    bool pageClosed() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return host.isNull();
    }
};

} // namespace

Q_DECLARE_METATYPE(Json)

// The meeting client against a page it cannot tell from the real one: what it asks the page, how
// it reads the page's answers and events, and how it ends a meeting whose page is lost.
class TestWebMeetingClient : public QObject {
    Q_OBJECT

private slots:
    void joinTakesThePagesAnswer_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<bool>("isOk");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QString>("error");
        QTest::newRow("joined") << Json { { "ok", true }, { "value", true } } << true << true << QString();
        QTest::newRow("refused by the meeting")
            << Json { { "ok", true }, { "value", false }, { "error", "SignalingBadRequest" } } << true << false
            << QString();
        QTest::newRow("error of the SDK") << Json { { "ok", false }, { "error", "Permission denied" } } << false
                                          << false << QStringLiteral("Permission denied");
        // A meeting that does not start within the limit counts as refused.
        QTest::newRow("no answer") << Json() << true << false << QString();
    }

    void joinTakesThePagesAnswer()
    {
        QFETCH(Json, reply);
        QFETCH(bool, isOk);
        QFETCH(bool, joined);
        QFETCH(QString, error);
        WebMeetingRig rig;
        rig.client.configure(sampleJoinInfo());
        QVERIFY(rig.host);
        QCOMPARE(rig.host->loads.size(), 1);
        QCOMPARE(rig.host->loads[0].host(), QStringLiteral("127.0.0.1"));
        auto join = TaskTest::start(rig.client.join());
        // Nothing runs before the page says it is ready.
        QVERIFY(rig.calls().isEmpty());
        rig.ready();
        const Json call = rig.lastCall();
        QVERIFY(call[0] == Json("join"));
        const Json meeting = WireJson::parse(call[2].get<QString>());
        const Json attendee = WireJson::parse(call[3].get<QString>());
        QVERIFY(meeting["Meeting"]["MediaPlacement"]["SignalingUrl"] == Json("wss://signal.example/control/m-1"));
        QVERIFY(meeting["Meeting"]["ExternalMeetingId"] == Json("room-42"));
        QCOMPARE(attendee["Attendee"]["JoinToken"].get<QString>(), kToken);

        if (reply.is_null())
            rig.advanceAnsweringPings(WebMeetingClient::kJoinTimeoutMs);
        else {
            Json answer { { "event", "reply" }, { "id", call[1] } };
            answer.update(reply);
            rig.post(answer);
        }
        const MeetingResult<bool> result = join.finish();
        QCOMPARE(result.isOk(), isOk);
        QCOMPARE(result.value(), joined);
        QCOMPARE(result.error(), error);
        QCOMPARE(rig.client.isActive(), joined);
        for (const QString& line : rig.log.lines())
            QVERIFY2(!line.contains(kToken), qPrintable(line));
    }

    void attendeeMapFollowsThePage()
    {
        WebMeetingRig rig;
        QVERIFY(rig.joined());
        QSignalSpy maps(&rig.client, &MeetingClientPlugin::attendeesChanged);
        // The own presence changes nothing: configure put the local attendee first.
        rig.post({ { "event", "attendee" }, { "attendeeId", "a-self" }, { "externalUserId", "user-1" },
            { "present", true } });
        QCOMPARE(maps.count(), 0);

        rig.partnerWithTile();
        rig.post({ { "event", "volume" }, { "attendeeId", "a-partner" }, { "muted", true }, { "volume", 0 } });
        rig.post({ { "event", "tile" }, { "tileId", 1 }, { "attendeeId", "a-self" }, { "local", true } });
        MeetingAttendeeMap map = rig.client.attendees();
        QCOMPARE(map.size(), 2);
        QCOMPARE(map[0].attendeeId, QStringLiteral("a-self"));
        QCOMPARE(map[0].videoTileId, std::optional<int>(1));
        QVERIFY(map[0].isVideoOn);
        QCOMPARE(map[1].externalUserId, QStringLiteral("partner-9"));
        QCOMPARE(map[1].videoTileId, std::optional<int>(2));
        QVERIFY(map[1].isVideoOn);
        QVERIFY(map[1].isMuted);
        QCOMPARE(maps.last().at(0).value<MeetingAttendeeMap>(), map);

        // An unknown volume changes nothing; the partner's camera goes off, then the partner.
        const qsizetype announced = maps.count();
        rig.post({ { "event", "volume" }, { "attendeeId", "a-partner" }, { "muted", nullptr } });
        QCOMPARE(maps.count(), announced);
        rig.post({ { "event", "tileRemoved" }, { "tileId", 2 } });
        QCOMPARE(rig.client.attendees()[1].videoTileId, std::nullopt);
        QVERIFY(!rig.client.attendees()[1].isVideoOn);
        rig.post({ { "event", "attendee" }, { "attendeeId", "a-partner" }, { "present", false } });
        QCOMPARE(rig.client.attendees().size(), 1);
    }

    void dataMessagesArriveAsThePageGivesThem()
    {
        WebMeetingRig rig;
        QVERIFY(rig.joined());
        QSignalSpy received(&rig.client, &MeetingClientPlugin::messageReceived);
        const QString text = QStringLiteral("it's \\ \"q\"\nline\r\nend");
        rig.post({ { "event", "data" }, { "senderAttendeeId", "a-partner" }, { "senderExternalUserId", "partner-9" },
            { "text", text } });
        rig.post({ { "event", "data" }, { "senderAttendeeId", "a-partner" } });
        QCOMPARE(received.count(), 2);
        const auto message = received[0].at(0).value<std::optional<MeetingDataMessage>>();
        QCOMPARE(message,
            std::optional<MeetingDataMessage>(
                MeetingDataMessage { QStringLiteral("a-partner"), QStringLiteral("partner-9"), text }));
        QCOMPARE(received[1].at(0).value<std::optional<MeetingDataMessage>>(), std::nullopt);

        // Sending: the text goes to the page as a JSON string, whatever it holds.
        auto send = TaskTest::start(rig.client.sendMessage(text));
        const Json call = rig.lastCall();
        QVERIFY(call[0] == Json("send"));
        QCOMPARE(call[2].get<QString>(), text);
        rig.reply(call, true, true);
        QVERIFY(send.finish().value());
    }

    void togglesTakeThePagesAnswer_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("refused");
        QTest::newRow("camera on") << true << false;
        QTest::newRow("camera refused") << true << true;
        QTest::newRow("unmute") << false << false;
        QTest::newRow("unmute refused") << false << true;
    }

    void togglesTakeThePagesAnswer()
    {
        QFETCH(bool, video);
        QFETCH(bool, refused);
        WebMeetingRig rig;
        QVERIFY(rig.joined());
        auto toggle = TaskTest::start(video ? rig.client.toggleLocalVideo() : rig.client.toggleMute());
        const Json call = rig.lastCall();
        // Joined muted with the camera off: the toggle asks for the camera on, or for unmuting.
        QVERIFY(call[0] == Json(video ? "video" : "mute"));
        QVERIFY(call[2] == Json(video));
        if (refused)
            rig.reply(call, false, nullptr, QStringLiteral("no camera"));
        else
            rig.reply(call, true, video ? true : false);
        const MeetingResult<> result = toggle.finish();
        QCOMPARE(result.isOk(), !refused);
        QCOMPARE(result.error(), refused ? QStringLiteral("no camera") : QString());
        QCOMPARE(QCoro::waitFor(rig.client.isVideoOn()), video && !refused);
        QCOMPARE(QCoro::waitFor(rig.client.muteStatus()), video || refused);
    }

    void framesReachOnlyBoundLiveSinks()
    {
        WebMeetingRig rig;
        VideoFrameSink early;
        // A binding made before the page exists reaches the page once it is ready.
        rig.client.bindVideoTile(2, &early);
        QVERIFY(rig.joined());
        QVERIFY(rig.host->scripts.contains(QStringLiteral("meetingClient.run([\"bind\",-1,2,true])")));
        rig.partnerWithTile();

        QSignalSpy earlyFrames(&early, &VideoFrameSink::frameChanged);
        const QString picture = jpegBase64(QSize(640, 360));
        rig.post({ { "event", "frame" }, { "tileId", 2 }, { "data", picture } });
        QCOMPARE(earlyFrames.count(), 1);
        QCOMPARE(early.frame().size(), QSize(640, 360));
        // Already in the format the tile paints, so no paint converts it again.
        QCOMPARE(early.frame().format(), QImage::Format_RGB32);
        // JPEG keeps the colour within a few steps.
        const QColor shown = early.frame().pixelColor(320, 180);
        const QColor sent(Qt::darkCyan);
        QVERIFY(qAbs(shown.red() - sent.red()) + qAbs(shown.green() - sent.green()) + qAbs(shown.blue() - sent.blue())
            < 12);
        // Not a picture, and a tile nobody bound: nothing.
        rig.post({ { "event", "frame" }, { "tileId", 2 }, { "data", "bm90IGEgcGljdHVyZQ==" } });
        rig.post({ { "event", "frame" }, { "tileId", 3 }, { "data", picture } });
        QCOMPARE(earlyFrames.count(), 1);

        // Unbound: a frame the page drew before it heard is dropped.
        rig.client.bindVideoTile(2, nullptr);
        QVERIFY(rig.host->scripts.contains(QStringLiteral("meetingClient.run([\"bind\",-1,2,false])")));
        rig.post({ { "event", "frame" }, { "tileId", 2 }, { "data", picture } });
        QCOMPARE(earlyFrames.count(), 1);

        // A sink destroyed without unbinding gets nothing, and the page stops sending.
        auto late = std::make_unique<VideoFrameSink>();
        rig.client.bindVideoTile(2, late.get());
        late.reset();
        rig.host->scripts.clear();
        rig.post({ { "event", "frame" }, { "tileId", 2 }, { "data", picture } });
        QCOMPARE(rig.host->scripts, QStringList { QStringLiteral("meetingClient.run([\"bind\",-1,2,false])") });
    }

    void lostPageEndsTheMeeting_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("logged");
        QTest::newRow("renderer crashed") << "crash"
                                          << "The meeting page crashed - the meeting is lost";
        QTest::newRow("page stopped answering") << "silence"
                                                << "The meeting page stopped answering";
        QTest::newRow("meeting ended by itself") << "stopped"
                                                 << "The meeting ended by itself: AudioCallEnded";
        QTest::newRow("page did not load") << "load"
                                           << "The meeting page did not load";
    }

    void lostPageEndsTheMeeting()
    {
        QFETCH(QString, loss);
        QFETCH(QString, logged);
        WebMeetingRig rig;
        QVERIFY(rig.joined());
        rig.partnerWithTile();
        auto mute = TaskTest::start(rig.client.toggleMute());
        QSignalSpy maps(&rig.client, &MeetingClientPlugin::attendeesChanged);
        QSignalSpy lost(&rig.client, &MeetingClientPlugin::meetingLost);
        qsizetype mapsWhenLost = -1;
        connect(&rig.client, &MeetingClientPlugin::meetingLost, this, [&] { mapsWhenLost = maps.count(); });

        if (loss == QLatin1String("crash"))
            emit rig.host->renderProcessGone();
        else if (loss == QLatin1String("stopped"))
            rig.post({ { "event", "stopped" }, { "code", "AudioCallEnded" } });
        else if (loss == QLatin1String("load"))
            rig.host->finishLoad(false);
        else
            rig.clock.advance(2 * WebMeetingClient::kPingIntervalMs);

        QVERIFY(!rig.client.isActive());
        // The loss is told before the others leave the map, so that it is taken for the
        // connection's and not for theirs.
        QCOMPARE(lost.count(), 1);
        QCOMPARE(mapsWhenLost, 0);
        QCOMPARE(maps.count(), 1);
        QCOMPARE(rig.client.attendees().size(), 1);
        QCOMPARE(rig.client.attendees()[0].attendeeId, QStringLiteral("a-self"));
        // The operation in flight fails, and the page is gone.
        QTRY_VERIFY(mute.done());
        QVERIFY(!mute.result().isOk());
        QVERIFY(rig.pageClosed());
        QVERIFY(!rig.log.linesStartingWith(QStringLiteral("[WebMeetingClient] ") + logged).isEmpty());

        // The engine's rejoin makes a new page.
        QVERIFY(rig.joined());
        QCOMPARE(rig.pagesMade, 2);
    }

    // A page that never starts the meeting (it never says it is ready, or its meeting never
    // begins) is given up after the join limit: that join and every further one until the next
    // configure or stop are refused at once, so the call's three attempts end within the limit,
    // and no page is left behind.
    void aMeetingThatNeverStartsIsRefusedWithinTheLimit_data()
    {
        QTest::addColumn<bool>("pageReady");
        QTest::newRow("the page never says it is ready") << false;
        QTest::newRow("the meeting never begins") << true;
    }

    void aMeetingThatNeverStartsIsRefusedWithinTheLimit()
    {
        QFETCH(bool, pageReady);
        WebMeetingRig rig;
        rig.client.configure(sampleJoinInfo());
        if (pageReady) {
            rig.ready();
            // The page keeps answering the watchdog: only its meeting never begins.
            rig.host->onScript = [&rig](const QString& script) {
                if (script.contains(QLatin1String("[\"ping\",")))
                    rig.post({ { "event", "reply" }, { "id", 0 }, { "ok", true }, { "value", true } });
            };
        }
        const qint64 start = rig.clock.monotonicMs();
        auto join = TaskTest::start(rig.client.join());
        rig.clock.advanceUntil([&] { return join.done(); }, 60'000, 500);
        QVERIFY(join.done());
        QCOMPARE(rig.clock.monotonicMs() - start, WebMeetingClient::kJoinTimeoutMs);
        QVERIFY(join.result().isOk());
        QVERIFY(!join.result().value());
        QVERIFY(rig.pageClosed());
        QVERIFY(!rig.log.linesStartingWith(QStringLiteral("[WebMeetingClient] The meeting did not start within 15 s"))
                     .isEmpty());

        // The engine's next attempts are refused at once, without a page.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto again = TaskTest::start(rig.client.join());
            QVERIFY(again.done());
            QVERIFY(again.result().isOk() && !again.result().value());
        }
        QCOMPARE(rig.pagesMade, 1);

        // A stop and a configure start afresh: the next join asks a new page.
        QVERIFY(TaskTest::start(rig.client.stop()).finish().isOk());
        QVERIFY(rig.joined());
        QCOMPARE(rig.pagesMade, 2);
    }

    // An operation still waiting when the client goes hears that it is gone, and its time-out
    // does not reach back into the client.
    void aClientThatGoesWhileWaiting()
    {
        VirtualClock clock;
        QPointer<FakeMeetingPageHost> host;
        auto client = std::make_unique<WebMeetingClient>([&host] {
            auto made = std::make_unique<FakeMeetingPageHost>();
            host = made.get();
            return made;
        });
        client->configure(sampleJoinInfo());
        host->post(QStringLiteral("{\"event\":\"ready\"}"));
        auto join = TaskTest::start(client->join());
        auto send = TaskTest::start(client->sendMessage(QStringLiteral("hello")));
        client.reset();
        clock.advance(WebMeetingClient::kJoinTimeoutMs + 1000);
        QVERIFY(join.done() && send.done());
        QCOMPARE(join.result().error(), QStringLiteral("The meeting client is gone"));
        QVERIFY(!send.result().isOk());
    }

    // The page says which devices the meeting has; a missing one is announced once.
    void devicesFollowThePage()
    {
        WebMeetingRig rig;
        QVERIFY(rig.joined());
        QCOMPARE(rig.client.devices(), (MeetingDevices { .camera = true, .microphone = true }));
        QSignalSpy changed(&rig.client, &MeetingClientPlugin::devicesChanged);
        rig.post({ { "event", "devices" }, { "camera", true }, { "microphone", false } });
        rig.post({ { "event", "devices" }, { "camera", true }, { "microphone", false } });
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.client.devices(), (MeetingDevices { .camera = true, .microphone = false }));
        // A member that is no bool leaves its device as it was.
        rig.post({ { "event", "devices" }, { "camera", "no" } });
        QCOMPARE(rig.client.devices(), (MeetingDevices { .camera = true, .microphone = false }));
        // A new meeting starts with both.
        rig.client.configure(sampleJoinInfo());
        QCOMPARE(rig.client.devices(), (MeetingDevices { .camera = true, .microphone = true }));
    }

    void answeredPingsKeepThePage()
    {
        WebMeetingRig rig;
        QVERIFY(rig.joined());
        for (int i = 0; i < 5; ++i) {
            rig.clock.advance(WebMeetingClient::kPingIntervalMs);
            QCOMPARE(rig.host->scripts.last(), QStringLiteral("meetingClient.run([\"ping\",0])"));
            rig.post({ { "event", "reply" }, { "id", 0 }, { "ok", true }, { "value", true } });
        }
        QVERIFY(rig.client.isActive());
        QVERIFY(!rig.pageClosed());
    }

    void stopClosesThePage()
    {
        WebMeetingRig rig;
        // No page, no meeting: a stop makes none.
        QCOMPARE(TaskTest::start(rig.client.stop()).finish().value(), false);
        QCOMPARE(rig.pagesMade, 0);

        QVERIFY(rig.joined());
        rig.partnerWithTile();
        auto stop = TaskTest::start(rig.client.stop());
        rig.reply(rig.lastCall(), true, true);
        const MeetingResult<bool> result = stop.finish();
        QVERIFY(result.isOk());
        QVERIFY(result.value());
        QVERIFY(!rig.client.isActive());
        QCOMPARE(rig.client.attendees().size(), 1);
        QVERIFY(rig.pageClosed());
        // The next configure brings a new page.
        rig.client.configure(sampleJoinInfo());
        QCOMPARE(rig.pagesMade, 2);
    }

    // In a development build the meeting page may reach the fake backend on this machine, which
    // plays the meeting service (the leave among the rest); a backend elsewhere is never let in.
    void thePageMayReachOnlyTheLocalFakeBackend_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the fake backend on 127.0.0.1") << "http://127.0.0.1:8795" << true;
        QTest::newRow("a backend elsewhere") << "http://backend.example:8795" << false;
    }
    void thePageMayReachOnlyTheLocalFakeBackend()
    {
        QFETCH(QString, backend);
        QFETCH(bool, allowed);
        EnvConfig::setApiBaseUrlOverride(backend);
        WebMeetingRig rig;
        rig.client.configure(sampleJoinInfo());
        QCOMPARE(rig.host->loads.size(), 1);
        QNetworkAccessManager network;
        QNetworkRequest request(rig.host->loads.constFirst());
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || finished.wait(5000));
        EnvConfig::setApiBaseUrlOverride({});
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QByteArray policy = reply->rawHeader("Content-Security-Policy");
        QVERIFY(policy.contains("connect-src 'self' https: wss:"));
        QCOMPARE(policy.contains("; connect-src 'self' https: wss: " + backend.toUtf8() + ';'), allowed);
        QVERIFY(!policy.contains("backend.example"));
    }

    void consoleLinesNeverShowTheToken()
    {
        WebMeetingRig rig;
        rig.client.configure(sampleJoinInfo());
        emit rig.host->consoleMessage(QStringLiteral("signalling with ") + kToken + QStringLiteral(" failed"));
        QCOMPARE(rig.log.linesStartingWith(QStringLiteral("[WebMeetingClient] page:")),
            QStringList { QStringLiteral("[WebMeetingClient] page: signalling with [token] failed") });
    }
};

TALVIO_TEST_MAIN(TestWebMeetingClient)
#include "tst_web_meeting_client.moc"
