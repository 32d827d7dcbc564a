/*
 * Drives a DesktopVideoRoomController, and in one test the whole screen, from outside: each test
 * posts the JSON messages a meeting page would send and then checks the scripts run on the page,
 * the backend requests, the log lines and the room's state. Most tests go through the Room helper,
 * which sets up the fakes, registers the join answer, and then builds the controller and its web
 * view. Page messages take effect inside the post call, while backend answers arrive through the
 * event loop and have to be waited for. Time limits run on the fixture's clock, which tests move
 * by hand, so a limit can be checked to the millisecond. Functions ending in _data fill the table
 * for the test of the same name, which QtTest runs once per row.
 */
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/desktop_room/desktop_video_room_controller.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/services/call/in_call_messenger.h"
#include "app/services/call/meeting_page_script.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/device_rows.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The desktop room's meeting page over the fake backend and a recording web view, on the virtual
// clock: serving and loading the page, the bridge both ways, the time limits, the browser fallback
// and the partner's presence.
class TestDesktopVideoRoom : public QObject {
    Q_OBJECT

    struct Room {
        // Members are built in this order and destroyed in reverse, so the fakes exist before the
        // controller is made and the controller goes before the backend and the log it uses.
        ApiTestFixture api;
        LogCapture log;
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        // Held by pointer so that the constructor body can register the backend's answer before
        // the controller exists.
        std::unique_ptr<DesktopVideoRoomController> controller;
        int closeRequests = 0;

        // The default values are the ones readyJoinsTheBackendAndTheMeeting expects in the request
        // body and the Authorization header.
        explicit Room(
            DesktopRoomInputs inputs = { .roomId = QStringLiteral("room-42"), .token = QStringLiteral("id-token-1") })
        {
            // A default answer for every room; a test that needs another one registers it again
            // before it posts "ready", as backendRefusalShowsTheJoinError does.
            api.server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
            controller = std::make_unique<DesktopVideoRoomController>(std::move(inputs));
            // Connected before initWebView so that a close request raised while the page is set up
            // is counted too. The controller is also the context object, so the connection ends
            // with it.
            connect(controller.get(), &DesktopVideoRoomController::closeRequested, controller.get(),
                [this] { ++closeRequests; });
            // Creates the page host and starts its first load, so page() is usable as soon as the
            // constructor returns.
            controller->initWebView();
        }

        FakeMeetingPageHost* page() const { return pages->host; }
        void post(const QString& message) { page()->post(message); }
        // The backend joins only: a room that ends also leaves, and that request may arrive first.
        int joins() const
        {
            // Each comparison adds 1 or 0, so requests for other paths or methods leave the count
            // as it is.
            int count = 0;
            for (const RecordedRequest& r : api.server.requests())
                count += r.method == "POST" && r.path == QLatin1String("/video/room/join");
            return count;
        }
        // Returns the matching scripts in the order they ran, which lets callers check both how
        // many there are and their text.
        QStringList scriptsStartingWith(const QString& prefix) const
        {
            QStringList found;
            for (const QString& script : page()->scripts)
                if (script.startsWith(prefix))
                    found << script;
            return found;
        }
        // "ready", and the backend's join with the page's initMeeting.
        bool ready()
        {
            // Counting first makes a repeated call wait for a new script. On the second "ready"
            // one initMeeting is already recorded, so the wait ends at two and is not satisfied by
            // the old one.
            const int before = scriptsStartingWith(QStringLiteral("initMeeting(")).size();
            post(QStringLiteral(R"({"event":"ready"})"));
            // The backend's answer needs the event loop, which this wait runs. It spends real time
            // and leaves the virtual clock alone, and it gives false if no new script comes.
            return QTest::qWaitFor([&] { return scriptsStartingWith(QStringLiteral("initMeeting(")).size() > before; });
        }
        // Brings the room into a connected call with no partner yet. "connected" stops the 10 s
        // browser limit, but the 30 s partner limit is still running when this returns.
        bool joined()
        {
            if (!ready())
                return false;
            post(QStringLiteral(R"({"event":"initResult","success":true})"));
            post(QStringLiteral(R"({"event":"connected","value":true})"));
            return controller->isInCall();
        }
        // No error and an empty message look the same here; a test that must tell them apart reads
        // errorMessage() itself.
        QString error() const { return controller->errorMessage().value_or(QString()); }
        // The room went: closed for the browser, or left by ending or searching again.
        int closes() const { return closeRequests + (controller->isLeaving() ? 1 : 0); }
    };

private slots:
    void servesThePageFromTheLoopbackAddress()
    {
        Room room;
        QCOMPARE(room.pages->created, 1);
        // Port 0 stands for no running server, the value timeLimits expects once the browser has
        // taken over.
        const quint16 port = room.controller->serverPort();
        QVERIFY(port != 0);
        QCOMPARE(room.page()->loads.size(), 1);
        const QUrl loaded = room.page()->loads.first();
        QCOMPARE(loaded.authority(), QStringLiteral("127.0.0.1:%1").arg(port));
        QCOMPARE(loaded, QUrl(QStringLiteral("http://127.0.0.1:%1/chime.html").arg(port)));
        // Comparing the whole list also proves that the port is logged once.
        QCOMPARE(room.log.linesStartingWith(QStringLiteral("DesktopVideo: Local server on port ")),
            QStringList({ QStringLiteral("DesktopVideo: Local server on port %1").arg(port) }));

        // The development build's page holds the stand-in meeting SDK in place of its marker.
        QNetworkAccessManager network;
        QNetworkRequest request(loaded);
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        // A reply that failed or timed out also counts as finished, so the content checks below
        // are what prove that the page was served.
        QTRY_VERIFY(reply->isFinished());
        const QByteArray page = reply->readAll();
        QVERIFY(page.contains("window.ChimeStandIn = controls;"));
        QVERIFY(!page.contains("<!-- Placeholder: CHIME_SDK_INJECT -->"));
        QVERIFY(page.contains("post('ready');"));
    }

    // The page's console lines reach the log without the join token, should a line ever hold it.
    void consoleLinesLoseTheJoinToken()
    {
        Room room;
        // The join token comes with the backend's answer, so the controller can mask it only after
        // the join.
        QVERIFY(room.ready());
        // Read from the same sample the fake backend answers with, so it is the token the
        // controller holds.
        const QString token = ChimeCredentials::fromJson(meetingCredentialsSample()).attendee.joinToken;
        // With an empty token the line below would show no replacement at all.
        QVERIFY(!token.isEmpty());
        emit room.page()->consoleMessage(QStringLiteral("joining with ") + token);
        QCOMPARE(room.log.linesStartingWith(QStringLiteral("[ChimeWV] joining with ")),
            QStringList { QStringLiteral("[ChimeWV] joining with [token]") });
    }

    void readyJoinsTheBackendAndTheMeeting()
    {
        Room room;
        QVERIFY(room.ready());
        // The join is the room's first request, so first() is enough to check its body and header.
        QCOMPARE(room.api.server.requests().first().body, QByteArray(R"({"room_id":"room-42"})"));
        QCOMPARE(room.api.server.requests().first().header("Authorization"), QByteArray("Bearer id-token-1"));
        const ChimeCredentials credentials = ChimeCredentials::fromJson(meetingCredentialsSample());
        // The page gets exactly one script, built from the credentials the backend returned.
        QCOMPARE(room.page()->scripts, QStringList({ MeetingPageScript::initMeeting(credentials) }));
        QCOMPARE(room.controller->localAttendeeId(), credentials.attendee.attendeeId);
        QVERIFY(room.log.lines().contains(QStringLiteral("DesktopVideo: _connectToMeeting called (jsReady=true)")));

        // A second "ready" (a reloaded page) joins again.
        QVERIFY(room.ready());
        // One join for each "ready". With no initResult posted, the room is still connecting after
        // both.
        QCOMPARE(room.joins(), 2);
        QVERIFY(room.controller->isConnecting());
    }

    // Each row: what the page posts after loading (as JSON texts; "ready" also awaits the join),
    // how long passes then, and what the room shows or does.
    void timeLimits_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<qint64>("advanceMs");
        QTest::addColumn<int>("joins");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<int>("closes");

        const QString ready = QStringLiteral(R"({"event":"ready"})");
        const QString success = QStringLiteral(R"({"event":"initResult","success":true})");
        const QString connected = QStringLiteral(R"({"event":"connected","value":true})");
        const QString partner = QStringLiteral(R"({"event":"attendeeJoined","attendeeId":"partner-1"})");
        const QString timedOut
            = QStringLiteral("Connection timed out. The video service did not respond.\nPlease go back and try again.");

        // Rows come in pairs, one millisecond before a limit and exactly on it: at 2999 ms there
        // is no join, at 3000 ms there is one.
        QTest::newRow("no ready, 2.9 s") << QStringList() << qint64(2999) << 0 << QString() << false << 0;
        QTest::newRow("no ready, 3 s: joins anyway") << QStringList() << qint64(3000) << 1 << QString() << false << 0;
        // The advance passes 3 s as well, yet one join is expected: a "ready" that has come stops
        // the fallback from joining a second time.
        QTest::newRow("join without answer, 14.9 s")
            << QStringList { ready } << qint64(14'999) << 1 << QString() << false << 0;
        QTest::newRow("join without answer, 15 s")
            << QStringList { ready } << qint64(15'000) << 1 << timedOut << false << 0;
        QTest::newRow("joined, never connected, 9.9 s")
            << QStringList { ready, success, partner } << qint64(9999) << 1 << QString() << false << 0;
        // The join result has ended the 15 s limit, so what fires here is the wait for
        // "connected". The browser opens and the room closes without an error text.
        QTest::newRow("joined, never connected, 10 s: browser")
            << QStringList { ready, success, partner } << qint64(10'000) << 1 << QString() << true << 1;
        // 60 s lies past both the 10 s and the 30 s limit; "connected" stops the first and the
        // partner's arrival the second.
        QTest::newRow("connected: no browser")
            << QStringList { ready, success, connected, partner } << qint64(60'000) << 1 << QString() << false << 0;
        QTest::newRow("no partner, 29.9 s")
            << QStringList { ready, success, connected } << qint64(29'999) << 1 << QString() << false << 0;
        // The single close with no browser launch is the room leaving to search again.
        QTest::newRow("no partner, 30 s: search again")
            << QStringList { ready, success, connected } << qint64(30'000) << 1 << QString() << false << 1;
    }

    void timeLimits()
    {
        QFETCH(QStringList, events);
        QFETCH(qint64, advanceMs);
        QFETCH(int, joins);
        QFETCH(QString, error);
        QFETCH(bool, browser);
        QFETCH(int, closes);

        Room room;
        // The test moves the clock only in the advance below, so the load and all posted events
        // share one virtual moment and each limit counts from there.
        room.page()->finishLoad();
        for (const QString& event : events) {
            // "ready" needs the wait for the backend's join, because a join result posted before
            // it has been taken up would not answer anything. The other events act at once.
            if (event.contains(QLatin1String("ready")))
                QVERIFY(room.ready());
            else
                room.post(event);
        }
        room.api.clock.advance(advanceMs);
        // A join caused by the advance reaches the backend through the event loop. Waiting for at
        // least the expected number and then comparing exactly also catches one too many; rows
        // expecting 0 pass the wait at once.
        QVERIFY(QTest::qWaitFor([&] { return room.joins() >= joins; }));
        QCOMPARE(room.joins(), joins);
        QCOMPARE(room.error(), error);
        QCOMPARE(!room.launcher->launched.isEmpty(), browser);
        QCOMPARE(room.closes(), closes);
        // Handing over to the browser also stops the local page server.
        if (browser)
            QCOMPARE(room.controller->serverPort(), quint16(0));
    }

    void joinResults_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("inCall");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("browser");
        // On success the error field has no effect, even when the page fills it.
        QTest::newRow("joined") << R"({"event":"initResult","success":true,"error":"ignored"})" << true << QString()
                                << false;
        // Only the JSON value true counts as success; the text "true" is treated as a failed join.
        QTest::newRow("success is not the value true")
            << R"({"event":"initResult","success":"true"})" << false
            << "Failed to connect to video. Check camera/microphone permissions." << false;
        // The page's own error code stays out of the message, which is the same fixed text as in
        // the row above.
        QTest::newRow("failed") << R"({"event":"initResult","success":false,"error":"NotAllowedError"})" << false
                                << "Failed to connect to video. Check camera/microphone permissions." << false;
        // This one error code chooses the browser over an error text, so the message stays empty.
        QTest::newRow("no camera access")
            << R"({"event":"initResult","success":false,"error":"mediaDevices_unavailable"})" << false << QString()
            << true;
    }

    void joinResults()
    {
        QFETCH(QString, result);
        QFETCH(bool, inCall);
        QFETCH(QString, error);
        QFETCH(bool, browser);
        Room room;
        QVERIFY(room.ready());
        room.post(result);
        // A result leads to one of three ends: in the call, an error, or the browser. In the first
        // two the room stops connecting and stays open.
        QCOMPARE(room.controller->isInCall(), inCall);
        // The browser takes over: the screen closes as it is.
        QCOMPARE(room.controller->isConnecting(), browser);
        QCOMPARE(room.closes(), browser ? 1 : 0);
        QCOMPARE(room.error(), error);
        QCOMPARE(!room.launcher->launched.isEmpty(), browser);
        // Moderation starts with the call, so a failed join or the browser fallback must leave
        // this script unrun.
        QCOMPARE(room.scriptsStartingWith(QStringLiteral("startModeration()")).size(), inCall ? 1 : 0);
        // The start time and the messenger exist only in a call; code that uses them has to check
        // for their absence before that.
        QCOMPARE(room.controller->callStartTime().has_value(), inCall);
        QCOMPARE(room.controller->getMessenger() != nullptr, inCall);
    }

    // A join result counts only after "ready". An early one leaves the room connecting, so the
    // normal join can still follow.
    void joinResultBeforeReadyIsIgnored()
    {
        Room room;
        room.post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(!room.controller->isInCall());
        QVERIFY(room.controller->isConnecting());
        QVERIFY(room.log.lines().contains(QStringLiteral("DesktopVideo: Ignoring initResult before jsReady")));
    }

    void lateJoinResultClearsTheTimeOut()
    {
        Room room;
        QVERIFY(room.ready());
        // Lands exactly on the limit, counted from the "ready" above, since no other virtual time
        // has passed.
        room.api.clock.advance(DesktopVideoRoomController::kJoinTimeoutMs);
        QVERIFY(!room.error().isEmpty());
        room.post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(room.controller->isInCall());
        // Compares the optional itself, because error() would also accept an empty message that
        // was left behind.
        QCOMPARE(room.controller->errorMessage(), std::nullopt);
    }

    void backendRefusalShowsTheJoinError()
    {
        Room room;
        // Replaces the answer registered by Room, and must come before "ready" sends the request.
        room.api.server.on("POST", "/video/room/join", FakeResponse::json({ { "error", "gone" } }, 404));
        // Posted directly, since ready() waits for an initMeeting script that a refused join does
        // not produce.
        room.post(QStringLiteral(R"({"event":"ready"})"));
        QTRY_COMPARE(room.error(), QStringLiteral("Failed to join room. Please try again."));
        // Without credentials there is no meeting to start, so the page is told nothing.
        QVERIFY(room.page()->scripts.isEmpty());
        // The attempt's time limit is over with it.
        room.api.clock.advance(DesktopVideoRoomController::kJoinTimeoutMs);
        // If the attempt's timer were still running, the time-out text would have replaced the
        // join error by now.
        QCOMPARE(room.error(), QStringLiteral("Failed to join room. Please try again."));
    }

    // Each row: presence events after joining ("+id" joined, "-id" left) and what follows.
    void presence_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("remote");
        QTest::addColumn<bool>("partnerJoined");
        QTest::addColumn<bool>("ended");
        // Has to equal the attendee id in the credentials sample. With another value the rows for
        // the own id would count it as a partner.
        const QString own = QStringLiteral("0bd6a3c4-9e21-4b5c-8f11-6a2d9e7c3b40");
        QTest::newRow("own id") << QStringList { "+" + own } << 0 << false << false;
        QTest::newRow("empty id") << QStringList { "+" } << 0 << false << false;
        // An id with the "#content" suffix is a shared screen and not a person, so it neither
        // counts as remote nor as the partner's arrival.
        QTest::newRow("content share") << QStringList { "+p1#content" } << 0 << false << false;
        QTest::newRow("partner") << QStringList { "+p1" } << 1 << true << false;
        QTest::newRow("one of two leaves") << QStringList { "+p1", "+p2", "-p1" } << 1 << true << false;
        // The remote count goes 1, 2, 1, 0, and reaching 0 ends the call. partnerJoined stays
        // true: it records that somebody came, not that somebody is there.
        QTest::newRow("the last leaves") << QStringList { "+p1", "+p2", "-p1", "-p2" } << 0 << true << true;
        // The remote list is empty here too, but the call goes on, because an empty room ends it
        // only after someone has joined.
        QTest::newRow("leaves before anyone joined") << QStringList { "-p1" } << 0 << false << false;
        // The user's own id is ignored on leaving as well, so p1 remains and the call continues.
        QTest::newRow("own id leaves") << QStringList { "+p1", "-" + own } << 1 << true << false;
    }

    void presence()
    {
        QFETCH(QStringList, events);
        QFETCH(int, remote);
        QFETCH(bool, partnerJoined);
        QFETCH(bool, ended);
        Room room;
        QVERIFY(room.joined());
        for (const QString& event : events) {
            // The sign picks the event and the rest is the id: "+p1#content" becomes
            // attendeeJoined with the id "p1#content".
            const bool joined = event.startsWith(QLatin1Char('+'));
            room.post(
                QStringLiteral(R"({"event":"%1","attendeeId":"%2"})")
                    .arg(joined ? QStringLiteral("attendeeJoined") : QStringLiteral("attendeeLeft"), event.mid(1)));
        }
        QCOMPARE(room.controller->remoteAttendeeIds().size(), remote);
        QCOMPARE(room.controller->partnerJoined(), partnerJoined);
        QCOMPARE(room.closes(), ended ? 1 : 0);
        // Ending the call must also take the page out of the meeting, and no other row may do so.
        QCOMPARE(room.scriptsStartingWith(QStringLiteral("leaveMeeting()")).size(), ended ? 1 : 0);
        // A partner who came keeps the 30 s limit from sending the user back to the queue.
        room.api.clock.advance(DesktopVideoRoomController::kPartnerJoinMs);
        // The condition groups as (ended || !partnerJoined). For "partner" it stays 0, for "own
        // id" the 30 s limit raises it from 0 to 1, and for "the last leaves" it is still the 1
        // from before.
        QCOMPARE(room.closes(), ended || !partnerJoined ? 1 : 0);
    }

    void connectionLossEndsOnlyAJoinedCall()
    {
        Room room;
        QVERIFY(room.ready());
        // Before a join result there is no call to lose, so the same event that ends the call
        // further down does nothing here.
        room.post(QStringLiteral(R"({"event":"connected","value":false})"));
        QCOMPARE(room.closes(), 0);
        room.post(QStringLiteral(R"({"event":"initResult","success":true})"));
        room.post(QStringLiteral(R"({"event":"connected","value":false})"));
        QCOMPARE(room.closes(), 1);
        QVERIFY(room.log.lines().contains(QStringLiteral("DesktopVideo: Ending call (reason=disconnected)")));
        // The partner hears of the end, then the page leaves.
        const QStringList ends = room.scriptsStartingWith(QStringLiteral("sendDataMsg('chat', '"));
        QCOMPARE(ends.size(), 1);
        // The match stops before the timestamp's value, which depends on the clock.
        QVERIFY(ends.first().contains(QLatin1String(R"({"type":"endCall","data":{"timestamp":)")));
        // The last two scripts are fixed in this order. As the endCall message is neither of them,
        // this also proves that it was sent before the page left the meeting.
        QCOMPARE(room.page()->scripts.mid(room.page()->scripts.size() - 2),
            QStringList({ QStringLiteral("stopModeration()"), QStringLiteral("leaveMeeting()") }));
        // Leaving: later events change nothing.
        room.post(QStringLiteral(R"({"event":"attendeeJoined","attendeeId":"p1"})"));
        // An arrival would normally set partnerJoined, so false shows that a leaving room ignores
        // the page's events.
        QVERIFY(!room.controller->partnerJoined());
    }

    // Every "ready" (and the 3 s fallback) runs the connection: another backend join and another
    // initMeeting, also while a join is under way and in the call. Each backend answer is
    // processed, the first one's too; a call goes on.
    void everyReadyConnects_data()
    {
        // Names how the first attempt is made; in every row the second one is a "ready".
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("inCall");
        QTest::newRow("ready twice while the backend answers") << "ready" << false;
        QTest::newRow("the 3 s fallback, then ready while joining") << "fallback" << false;
        QTest::newRow("ready again in the call") << "inCall" << true;
    }
    void everyReadyConnects()
    {
        QFETCH(QString, second);
        QFETCH(bool, inCall);
        Room room;
        const QString ready = QStringLiteral(R"({"event":"ready"})");
        if (second == u"inCall") {
            QVERIFY(room.joined());
            // Held only after joined(), which needs its own join answered before it can return.
            room.api.server.hold();
            room.post(ready);
        } else {
            // Held before the first attempt, so that both joins are open at the same time.
            room.api.server.hold();
            if (second == u"fallback") {
                room.page()->finishLoad();
                // The fallback makes the first attempt without any "ready", and the one posted
                // below then arrives while that join is still unanswered.
                room.api.clock.advance(DesktopVideoRoomController::kJsReadyFallbackMs);
            } else {
                room.post(ready);
            }
            room.post(ready);
        }
        // In the call the first join was answered long before the hold, so one request is waiting;
        // in the other rows both are.
        QVERIFY(QTest::qWaitFor([&] { return room.api.server.heldRequestCount() == (inCall ? 1 : 2); }));
        room.api.server.release();
        // Two scripts in every row: in the call one comes from joined() and one from the release,
        // otherwise both come from the release.
        QVERIFY(QTest::qWaitFor([&] { return room.scriptsStartingWith(QStringLiteral("initMeeting(")).size() == 2; }));
        QCOMPARE(room.joins(), 2);
        QCOMPARE(room.controller->isInCall(), inCall);
        QCOMPARE(room.closes(), 0);
        QVERIFY(!room.log.lines().contains(QStringLiteral("DesktopVideo: Ending call (reason=disconnected)")));
        // The page's answer to the second initMeeting: the call (again).
        room.post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(room.controller->isInCall());
        QCOMPARE(room.error(), QString());
        // Each accepted join result starts moderation again, so the call that was already running
        // reaches two.
        QCOMPARE(room.scriptsStartingWith(QStringLiteral("startModeration()")).size(), inCall ? 2 : 1);
    }

    // A second attempt takes the first one's place: its own 15 s count from it; the first
    // attempt's answer still reaches the page.
    void aSecondAttemptRestartsTheTimeOut()
    {
        Room room;
        const QString timedOut
            = QStringLiteral("Connection timed out. The video service did not respond.\nPlease go back and try again.");
        // Holding the backend keeps both attempts unanswered, so nothing but the time limit can
        // end the wait.
        room.api.server.hold();
        room.post(QStringLiteral(R"({"event":"ready"})"));
        // The second attempt starts at 10 s, which moves the limit from 15 s to 25 s on the
        // virtual clock.
        room.api.clock.advance(10'000);
        room.post(QStringLiteral(R"({"event":"ready"})"));
        QVERIFY(QTest::qWaitFor([&] { return room.api.server.heldRequestCount() == 2; }));
        // Brings the clock to 24,999 ms, well past the first attempt's 15 s, and there is still no
        // error; the one millisecond below reaches 25,000.
        room.api.clock.advance(DesktopVideoRoomController::kJoinTimeoutMs - 1);
        QCOMPARE(room.error(), QString());
        room.api.clock.advance(1);
        QCOMPARE(room.error(), timedOut);
        // The answers come after the time-out has been shown, and both are still passed on to the
        // page.
        room.api.server.release();
        QVERIFY(QTest::qWaitFor([&] { return room.scriptsStartingWith(QStringLiteral("initMeeting(")).size() == 2; }));
        // A join result after the time-out still starts the call.
        room.post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(room.controller->isInCall());
        QCOMPARE(room.error(), QString());
    }

    // A meeting page whose renderer is gone: a lost connection in the call (it ends as
    // disconnected), the load error before it.
    void aLostPageIsALostConnection_data()
    {
        QTest::addColumn<bool>("inCall");
        QTest::newRow("in the call") << true;
        QTest::newRow("while connecting") << false;
    }
    void aLostPageIsALostConnection()
    {
        QFETCH(bool, inCall);
        Room room;
        if (inCall)
            QVERIFY(room.joined());
        else
            QVERIFY(room.ready());
        // Raises the signal of the page host directly, in place of a renderer that really stops.
        emit room.page()->renderProcessGone();
        QCOMPARE(room.log.lines().contains(QStringLiteral("DesktopVideo: Ending call (reason=disconnected)")), inCall);
        // Before the call the room stays open to show the error; in the call it closes and shows
        // none.
        QCOMPARE(room.closes(), inCall ? 1 : 0);
        QCOMPARE(room.error(),
            inCall ? QString() : QStringLiteral("Failed to load video component: the meeting page stopped"));
        // Its join's time limit is over with it.
        room.api.clock.advance(DesktopVideoRoomController::kJoinTimeoutMs);
        QCOMPARE(room.error(),
            inCall ? QString() : QStringLiteral("Failed to load video component: the meeting page stopped"));
    }

    // The page joins with the devices the machine has and says which: a missing camera shows as
    // off (the page shows the avatar), a missing microphone as muted with its control off, and
    // the room tells the user once. A tap still turns the device on and asks the page, which
    // looks for it again and answers with the devices it holds.
    void joinsWithTheDevicesThereAre_data()
    {
        // The rows are shared with other tests; each gives a camera and a microphone flag, read
        // below.
        addDeviceRows();
    }
    void joinsWithTheDevicesThereAre()
    {
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        Room room;
        // The spy has to exist before the device report, or the one notice could be missed.
        QSignalSpy missing(room.controller.get(), &DesktopVideoRoomController::microphoneMissing);
        QVERIFY(room.ready());
        // Posted ahead of the join result, so the call starts with the right camera and mute
        // state.
        room.post(QStringLiteral(R"({"event":"mediaDevices","camera":%1,"microphone":%2})")
                      .arg(camera ? "true" : "false", microphone ? "true" : "false"));
        room.post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(room.controller->isInCall());
        QCOMPARE(room.controller->isVideoOff(), !camera);
        QCOMPARE(room.controller->isMuted(), !microphone);
        QCOMPARE(room.controller->hasMicrophone(), microphone);
        QCOMPARE(missing.count(), microphone ? 0 : 1);

        // The microphone's tap flips it and tells the page, with or without a microphone; a page
        // that finds none says so, and the call is muted again without a second notice.
        const qsizetype toggles = room.scriptsStartingWith(QStringLiteral("toggleAudio(")).size();
        room.controller->toggleMute();
        // The argument is the new muted state. With a microphone the call was unmuted, so the tap
        // sends true; without one it was muted, so the tap sends false.
        QCOMPARE(room.scriptsStartingWith(QStringLiteral("toggleAudio(")).mid(toggles),
            QStringList { microphone ? QStringLiteral("toggleAudio(true)") : QStringLiteral("toggleAudio(false)") });
        QCOMPARE(room.controller->isMuted(), microphone);
        if (!microphone) {
            room.post(QStringLiteral(R"({"event":"mediaDevices","camera":%1,"microphone":false})")
                          .arg(camera ? "true" : "false"));
            QVERIFY(room.controller->isMuted());
        }
        QCOMPARE(missing.count(), microphone ? 0 : 1);

        // The camera is asked for again; a page that finds none says so, and the camera shows
        // off once more.
        if (!camera) {
            room.controller->toggleCamera();
            QVERIFY(room.page()->scripts.contains(QStringLiteral("toggleVideo(false)")));
            // The camera shows as on as soon as it is tapped, and only the page's answer below
            // turns it off again.
            QVERIFY(!room.controller->isVideoOff());
            room.post(QStringLiteral(R"({"event":"mediaDevices","camera":false,"microphone":%1})")
                          .arg(microphone ? "true" : "false"));
            QVERIFY(room.controller->isVideoOff());
            QCOMPARE(missing.count(), microphone ? 0 : 1);
        }
        // The times-up pause does not turn a missing camera "off" and back "on".
        room.controller->showTimesUpModal();
        // count() matches the whole script, so the toggleVideo(false) from the tap above is not
        // included. With a camera the pause turns it off once; without one it is off already and
        // no script is run.
        QCOMPARE(room.page()->scripts.count(QStringLiteral("toggleVideo(true)")), camera ? 1 : 0);
    }

    void unreadableMessagesAreDropped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        // Only the prefix is given, since the rest of the line is the JSON parser's own wording.
        QTest::newRow("not JSON") << "ready"
                                  << "DesktopVideo: Error parsing JS message: ";
        QTest::newRow("not an object") << "[\"ready\"]"
                                       << "DesktopVideo: Error parsing JS message: not a JSON object";
        QTest::newRow("event not text") << R"({"event":1})"
                                        << "DesktopVideo: Error parsing JS message: \"event\" is not a string";
        QTest::newRow("attendee not text") << R"({"event":"attendeeJoined","attendeeId":7})"
                                           << "DesktopVideo: Error parsing JS message: \"attendeeId\" is not a string";
        QTest::newRow("topic not text") << R"({"event":"dataMessage","topic":2,"data":"x"})"
                                        << "DesktopVideo: Error parsing JS message: \"topic\" is not a string";
        // An empty expectation means no log line: an unknown event, or a message with no event, is
        // well-formed and is dropped silently.
        QTest::newRow("unknown event") << R"({"event":"somethingElse"})"
                                       << "";
        QTest::newRow("no event") << R"({"value":true})"
                                  << "";
    }

    void unreadableMessagesAreDropped()
    {
        QFETCH(QString, message);
        QFETCH(QString, logged);
        Room room;
        QVERIFY(room.joined());
        QSignalSpy data(room.controller.get(), &DesktopVideoRoomController::dataMessageReceived);
        // Drops the lines written while joining, so that only those caused by this message are
        // counted.
        room.log.clear();
        room.post(message);
        const QStringList errors
            = room.log.linesStartingWith(QStringLiteral("DesktopVideo: Error parsing JS message: "));
        QCOMPARE(errors.size(), logged.isEmpty() ? 0 : 1);
        // A prefix match, so that the row for broken JSON can leave the parser's text open.
        if (!logged.isEmpty())
            QVERIFY2(errors.first().startsWith(logged), qPrintable(errors.first()));
        QCOMPARE(data.size(), 0);
        // A bad message must not end the call or change who is in it.
        QVERIFY(room.controller->isInCall());
        QVERIFY(room.controller->remoteAttendeeIds().isEmpty());
    }

    void passesDataMessagesAndFramesOn()
    {
        Room room;
        QVERIFY(room.joined());
        QSignalSpy data(room.controller.get(), &DesktopVideoRoomController::dataMessageReceived);
        QSignalSpy frames(room.controller.get(), &DesktopVideoRoomController::frameCaptured);
        // The data field is itself JSON text. It has to come out as the plain inner string,
        // unparsed, with the sender's id beside it.
        room.post(QStringLiteral("{\"event\":\"dataMessage\",\"topic\":\"chat\",\"senderId\":\"p1\",\"data\":\"{"
                                 "\\\"type\\\":\\\"chat\\\"}\"}"));
        // Topic and sender may be left out: the message is still passed on, with an empty sender.
        // A topic of the wrong type, in contrast, drops the message.
        room.post(QStringLiteral(R"({"event":"dataMessage","data":"x"})"));
        room.post(QStringLiteral(R"({"event":"frameCaptured","frame":"/9j/4AAQ"})"));
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.at(0), QVariantList({ QStringLiteral(R"({"type":"chat"})"), QStringLiteral("p1") }));
        QCOMPARE(data.at(1), QVariantList({ QStringLiteral("x"), QString() }));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first().first().toString(), QStringLiteral("/9j/4AAQ"));
    }

    void sendsDataMessagesThroughThePage()
    {
        Room room;
        QVERIFY(room.joined());
        room.page()->scripts.clear();
        QVERIFY(room.controller->getMessenger());
        // The apostrophe, the backslash and the newline each need escaping in one or both layers:
        // first as JSON, then as a single-quoted script string. The backslash becomes two and then
        // four, the newline becomes \n and then \\n, and the apostrophe only gains a backslash in
        // the second layer.
        room.controller->getMessenger()->sendChatMessage(QStringLiteral("it's a \\ test\n"));
        // The virtual clock stands still between sending and this read, so it gives the same
        // timestamp as the message.
        const qint64 now = room.api.clock.nowMs();
        QCOMPARE(room.page()->scripts,
            QStringList({ QStringLiteral("sendDataMsg('chat', '{\"type\":\"chat\",\"data\":{\"text\":\"it\\'s a "
                                         "\\\\\\\\ test\\\\n\"},\"timestamp\":%1}')")
                              .arg(now) }));
    }

    void browserAddressEncodesItsValues_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("roomId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "https://api.talvio.app"
                               << "room-42"
                               << "tok"
                               << "https://api.talvio.app/web/room?room_id=room-42&token=tok";
        // The base's trailing slash must not be doubled before "web", and an & inside a value has
        // to become %26 or it would start a new query item.
        QTest::newRow("ampersand and spaces")
            << "https://api.talvio.app/"
            << "a&b c"
            << "x y&z=1"
            << "https://api.talvio.app/web/room?room_id=a%26b%20c&token=x%20y%26z%3D1";
        // A path in the base is kept. In the token, + becomes %2B, because many servers read a
        // bare + in a query as a space.
        QTest::newRow("base with a path") << "https://api.talvio.app/v1"
                                          << "r/1"
                                          << "t+/="
                                          << "https://api.talvio.app/v1/web/room?room_id=r%2F1&token=t%2B%2F%3D";
    }

    void browserAddressEncodesItsValues()
    {
        QFETCH(QString, base);
        QFETCH(QString, roomId);
        QFETCH(QString, token);
        QFETCH(QString, address);
        // Fully encoded, because the default text form of a QUrl may show some escapes decoded and
        // hide a difference.
        QCOMPARE(
            DesktopVideoRoomController::browserFallbackUrl(base, roomId, token).toString(QUrl::FullyEncoded), address);
    }

    void browserFallbackKeepsTheTokenOutOfTheLog()
    {
        // The room id holds a space and an ampersand, so the encoding is also checked on the
        // address that is really opened.
        Room room({ .roomId = QStringLiteral("room 7&x"), .token = QStringLiteral("secret-token") });
        QVERIFY(room.ready());
        room.post(QStringLiteral(R"({"event":"initResult","success":false,"error":"mediaDevices_unavailable"})"));
        QCOMPARE(room.launcher->launched.size(), 1);
        const QUrl opened = room.launcher->launched.first();
        QCOMPARE(opened.path(), QStringLiteral("/web/room"));
        // The browser needs the token to enter the room, so it is in the opened address; the loop
        // below checks that no log line repeats it.
        QCOMPARE(opened.query(QUrl::FullyEncoded), QStringLiteral("room_id=room%207%26x&token=secret-token"));
        QCOMPARE(room.closes(), 1);
        for (const QString& line : room.log.lines())
            QVERIFY2(!line.contains(QLatin1String("secret-token")), qPrintable(line));
        // The fallback itself is still logged, once, so the check above does not pass just because
        // nothing was written.
        QCOMPARE(room.log.linesStartingWith(QStringLiteral("DesktopVideo: Opening browser fallback: ")).size(), 1);
    }

    void consoleLinesAreLogged()
    {
        Room room;
        emit room.page()->consoleMessage(QStringLiteral("hello"));
        QVERIFY(room.log.lines().contains(QStringLiteral("[ChimeWV] hello")));
    }

    // The screen over the room: the connecting view while joining, with the page loading under
    // it; the page alone once joined; the error view over everything; its "Go Back" returns to
    // the first route, past the screens in between.
    void screenShowsEachPhase()
    {
        // Room is not used here, since the screen is given the room id and token and sets up its
        // own connection.
        ApiTestFixture api;
        api.server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
        RootNavigator root;
        // An extra route between home and the room, so that going back one step can be told apart
        // from going back to the first route.
        root.navigator.push(new QLabel(QStringLiteral("between")));
        auto* screen = new DesktopVideoRoomScreen(QStringLiteral("room-42"), QStringLiteral("id-token-1"), std::nullopt,
            QStringLiteral("Maya"), false, false);
        root.navigator.push(screen);
        root.navigator.show();
        // Read only after the screen is pushed, because the page host does not exist before that.
        QWidget* page = pages->host->view();
        const auto texts = [](QWidget* view) {
            QStringList shown;
            for (const QLabel* label : view->findChildren<QLabel*>())
                shown << label->text();
            return shown;
        };

        // A widget counts as visible only when its parents are shown too, so this relies on
        // root.navigator.show() above.
        QVERIFY(screen->connectingView()->isVisible());
        QCOMPARE(texts(screen->connectingView()),
            QStringList({ "Connecting to video room...", "Please allow camera and microphone access" }));
        QVERIFY(!screen->errorView()->isVisible());
        // The page sits in the call view and is already visible while the connecting view covers
        // it, so it can load and post "ready".
        QVERIFY(screen->callView()->isAncestorOf(page));
        QVERIFY(page->isVisible());

        pages->host->post(QStringLiteral(R"({"event":"ready"})"));
        QVERIFY(QTest::qWaitFor([&] { return !pages->host->scripts.isEmpty(); }));
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
        QVERIFY(!screen->connectingView()->isVisible());
        QVERIFY(!screen->errorView()->isVisible());
        QCOMPARE(page->geometry(), screen->rect());

        // A failed result is taken up even after a successful one, which gives a short way to the
        // error view.
        pages->host->post(QStringLiteral(R"({"event":"initResult","success":false,"error":"NotAllowedError"})"));
        QVERIFY(screen->errorView()->isVisible());
        QCOMPARE(screen->errorView()->message()->text(),
            QStringLiteral("Failed to connect to video. Check camera/microphone permissions."));
        QVERIFY(!screen->connectingView()->isVisible());

        // Turns null when the screen is destroyed, so the wait below can watch for that without
        // touching a deleted object.
        QPointer<DesktopVideoRoomScreen> alive(screen);
        screen->errorView()->backButton()->click();
        QVERIFY(ServerTime::runUntil(
            api.clock, [&] { return !alive; }, 3000));
        // Depth 1 means that the room and the "between" route are both gone.
        QCOMPARE(root.navigator.depth(), 1);
        QCOMPARE(root.top(), QStringLiteral("home"));
    }

    void noWebViewShowsTheLoadError()
    {
        ApiTestFixture api;
        // With no plugin on this channel a web view cannot be created. Room installs its fake
        // again each time, so the tests that use it do not depend on this one.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingPagePlugin::kChannel));
        DesktopVideoRoomController controller({ .roomId = QStringLiteral("r"), .token = QStringLiteral("t") });
        controller.initWebView();
        // Only the start of the message is fixed; the rest gives the reason for the failure.
        QVERIFY(controller.errorMessage()->startsWith(QLatin1String("Failed to load video component: ")));
        QVERIFY(!controller.isConnecting());
    }
};

// The class uses Q_OBJECT inside a source file, so its meta-object code has to be included below,
// after the class definition.
TALVIO_TEST_MAIN(TestDesktopVideoRoom)
#include "tst_desktop_video_room.moc"
