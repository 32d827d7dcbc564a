/*
 * Runs a desktop call room in a test rig with a scripted HTTP server, a clock moved by hand, and
 * records of the log and of the scripts sent to the page. Input goes in as partner messages or as
 * events posted by the page. It passes through the room's features, and the tests read the result
 * from feature state, widget geometry, page scripts, logged lines or the requests the server
 * received. Where replies are scripted, they are registered before the join. Recorded logs and
 * scripts are cleared after it where a test compares them, so that the join's own output is not
 * counted.
 */
#include "app/features/call/coach/ai_assistant_button.h"
#include "app/features/call/coach/ai_assistant_overlay.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/call/desktop_room/desktop_room_features.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/services/call/meeting_page.h"
#include "tests/call/desktop_room_rig.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_registration.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Used both to register replies and to look up requests, so the two cannot drift apart.
const QString kAnalyze = QStringLiteral("/safety/analyze-frame");

// Builds the safety service's answer. The limit is fixed at 3, which is where the "/3" in the
// expected strike lines comes from.
Json verdict(qint64 strikes, qint64 cadence, const char* message = nullptr, bool ban = false)
{
    Json json { { "strike_count", strikes }, { "max_strikes", 3 }, { "cadence_seconds", cadence },
        { "ban_applied", ban } };
    // Without a message the key is left out rather than sent as null; the ban row "without one"
    // depends on that to reach the room's own wording.
    if (message)
        json["message"] = message;
    return json;
}

// The frame text is pasted into the JSON unescaped, so it must hold no quotes or backslashes. The
// default value is what moderation() expects to find again in the request's frame_base64.
QString frameEvent(const char* frame = "/9j/4AAQ")
{
    return QStringLiteral(R"({"event":"frameCaptured","frame":"%1"})").arg(QLatin1String(frame));
}

} // namespace

// What runs beside the desktop room's call: the partner's data messages reaching the features,
// the moderation of the camera's frames and the coach switch.
class TestDesktopRoomFeatures : public QObject {
    Q_OBJECT

private slots:
    // Each row: one message from the partner, and what it changes.
    void dispatch_data()
    {
        // "logged" is the start of the expected line, not the whole of it: the two error rows stop
        // after the colon and leave the parser's own wording open. An empty value means that no
        // "DesktopVideo: " line may appear.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("chatLines");
        QTest::addColumn<bool>("partnerTyping");
        QTest::addColumn<bool>("photoRequest");
        QTest::newRow("chat") << R"({"type":"chat","data":{"text":"hi there"}})"
                              << "DesktopVideo: Received chat from partner-attendee-1" << 1 << false << false;
        QTest::newRow("typing") << R"({"type":"typing","data":{"isTyping":true}})"
                                << "DesktopVideo: Received typing from partner-attendee-1" << 0 << true << false;
        QTest::newRow("photo request") << R"({"type":"photoRequest","data":{}})"
                                       << "DesktopVideo: Received photoRequest from partner-attendee-1" << 0 << false
                                       << true;
        QTest::newRow("unknown type") << R"({"type":"wave","data":{}})"
                                      << "DesktopVideo: Received wave from partner-attendee-1" << 0 << false << false;
        // Valid JSON without a type is dropped silently, whereas an unknown type just above is
        // still logged as received.
        QTest::newRow("no type") << R"({"data":{"text":"x"}})" << QString() << 0 << false << false;
        QTest::newRow("not JSON") << "hello"
                                  << "DesktopVideo: Error parsing data message: " << 0 << false << false;
        // The type is known but the text is a number. It has to be reported like broken JSON and
        // must not leave a half-made chat line behind.
        QTest::newRow("chat text not a string") << R"({"type":"chat","data":{"text":3}})"
                                                << "DesktopVideo: Error parsing data message: " << 0 << false << false;
    }

    void dispatch()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QFETCH(int, chatLines);
        QFETCH(bool, partnerTyping);
        QFETCH(bool, photoRequest);
        // Before the join as after it.
        for (const bool joined : { false, true }) {
            // A fresh rig for each pass; otherwise the chat line from the pass before the join
            // would be counted again after it.
            DesktopRoomRig rig;
            if (joined)
                QVERIFY(rig.join());
            // Joining may log lines with the same prefix, and the "no type" row demands that there
            // are none.
            rig.log.clear();
            // Sends the text as it stands, which is what lets a row carry something that is not
            // JSON.
            rig.receiveText(text);
            DesktopRoomFeatures& features = *rig.screen->features();
            QCOMPARE(features.chat().messages().size(), chatLines);
            if (chatLines)
                QCOMPARE(features.chat().messages().first().text, QStringLiteral("hi there"));
            QCOMPARE(features.chat().isPartnerTyping(), partnerTyping);
            QCOMPARE(features.photo().hasIncomingRequest(), photoRequest);
            const QStringList lines = rig.log.linesStartingWith(QStringLiteral("DesktopVideo: "));
            // Other lines with the prefix may come first; only the last one has to match.
            if (logged.isEmpty())
                QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
            else
                QVERIFY2(lines.size() >= 1 && lines.last().startsWith(logged), qPrintable(lines.join('\n')));
        }
    }

    // A partner who turns the deck: the cards follow, the pages only while they are on screen.
    void icebreakerMessageTurnsTheDeck()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        IcebreakerFeature& deck = rig.screen->features()->icebreakers();
        // Four cards, so that index 3 in the message below, counted from zero, is the last valid
        // one.
        deck.setQuestions({ { .id = "1", .category = "fun", .question = "One?" },
            { .id = "2", .category = "fun", .question = "Two?" },
            { .id = "3", .category = "fun", .question = "Three?" },
            { .id = "4", .category = "fun", .question = "Four?" } });
        rig.api.clock.advance(10'000);
        rig.receive(QStringLiteral("icebreaker"), { { "isVisible", true }, { "questionIndex", 3 } });
        QVERIFY(deck.isVisible());
        QCOMPARE(deck.currentIndex(), 3);
        // One millisecond past the settle time: the sync mark must be gone while the deck stays on
        // screen.
        rig.api.clock.advance(IcebreakerFeature::kSyncSettleMs + 1);
        QVERIFY(!deck.isSyncing());
        QVERIFY(rig.screen->icebreakerOverlay()->isVisible());
    }

    // The deck's close button never lands on the self-view that the meeting page draws, whatever
    // the window's size.
    void icebreakerCloseClearsTheSelfView_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("smallest") << QSize(400, 400);
        QTest::newRow("middle") << QSize(900, 700);
        QTest::newRow("large") << QSize(1280, 1000);
    }
    void icebreakerCloseClearsTheSelfView()
    {
        QFETCH(QSize, window);
        DesktopRoomRig rig;
        // Sized before the join, so the room is laid out in the window under test from the start.
        rig.root.navigator.resize(window);
        QVERIFY(rig.join());
        IcebreakerFeature& deck = rig.screen->features()->icebreakers();
        deck.setQuestions({ { .id = "1", .category = "fun", .question = "One?" } });
        QVERIFY(deck.toggleCards());
        // Lets pending layout and show events run; the geometry read below could otherwise be
        // stale.
        QCoreApplication::processEvents();
        IcebreakerOverlay* overlay = rig.screen->icebreakerOverlay();
        QVERIFY(overlay->isVisible());
        // Moves the button's rectangle from the overlay's coordinates into the screen's, the space
        // in which the self-view is computed below.
        const QRectF close = overlay->closeRect().translated(overlay->mapTo(rig.screen, QPoint(0, 0)));

        // Where the page's style sheet puts the self-view, and the avatar that stands in for it
        // while the camera is off, in a page as large as the room.
        QFile page(QString::fromLatin1(MeetingPage::kPageAsset));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString css = QString::fromUtf8(page.readAll());
        for (const QString& part : { QStringLiteral("local"), QStringLiteral("avatar") }) {
            // Reads right, top, width, max-width and the two halves of the aspect ratio, in that
            // order and with exactly this spacing. Reordering or reformatting these declarations
            // in the page makes the match fail, and the test with it, even if the layout is
            // unchanged.
            const QRegularExpression rule(QStringLiteral(R"(#%1 \{[^}]*?right: (\d+)px; top: (\d+)px; width: (\d+)%; )"
                                                         R"(max-width: (\d+)px; aspect-ratio: (\d+) / (\d+);)")
                                              .arg(part));
            QVERIFY(rule.isValid());
            const QRegularExpressionMatch found = rule.match(css);
            QVERIFY2(found.hasMatch(), qPrintable(part));
            const auto number = [&](int i) { return found.captured(i).toDouble(); };
            // Width is a percentage of the room, capped by max-width. With 25% and a cap of 200,
            // say, a room 400 wide gives 100 and one 1280 wide gives 200 instead of 320. Height
            // follows from the ratio: 200 wide at 3 / 4 is 200 * 4 / 3, about 267. The left edge
            // is counted back from the right margin.
            const double width = std::min(rig.screen->width() * number(3) / 100.0, number(4));
            const QRectF selfView(
                rig.screen->width() - number(1) - width, number(2), width, width * number(6) / number(5));
            QVERIFY2(!selfView.intersects(close),
                qPrintable(QStringLiteral("%1: close at x %2..%3, self-view at x %4..%5")
                               .arg(part)
                               .arg(close.left())
                               .arg(close.right())
                               .arg(selfView.left())
                               .arg(selfView.right())));
        }
    }

    // Frames go to the safety service one at a time; the verdict steers the page and the banner.
    void moderation_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        // The one script the verdict may send to the page; empty means none. An empty banner
        // likewise means the banner must stay hidden.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("strikeLine");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("logged");
        QTest::newRow("clean, slower") << QByteArray(verdict(0, 30).dump().c_str()) << 200 << "updateCadence(30)"
                                       << QString() << QString() << false << QString();
        // A cadence of zero is not passed on as updateCadence(0) but turned into a stop.
        QTest::newRow("cadence 0 stops the frames")
            << QByteArray(verdict(0, 0).dump().c_str()) << 200 << "stopModeration()" << QString() << QString() << false
            << QString();
        QTest::newRow("first warning") << QByteArray(verdict(1, 10, "Please keep it friendly").dump().c_str()) << 200
                                       << "updateCadence(10)"
                                       << "Please keep it friendly"
                                       << "Strike 1/3" << false << QString();
        QTest::newRow("second warning is red")
            << QByteArray(verdict(2, 5, "Last warning").dump().c_str()) << 200 << "updateCadence(5)"
            << "Last warning"
            << "Strike 2/3" << true << QString();
        QTest::newRow("service failure: nothing changes")
            << QByteArray(R"({"error":"boom"})") << 500 << QString() << QString() << QString() << false
            << "DesktopVideo: Frame analysis error: Frame analysis failed";
        // The status is 200, but the strike count is a string, so the answer counts as missing and
        // must not be taken for two strikes.
        QTest::newRow("unreadable answer: nothing changes")
            << QByteArray(R"({"strike_count":"2"})") << 200 << QString() << QString() << QString() << false
            << "DesktopVideo: Frame analysis error: no answer from the safety service";
    }

    void moderation()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, script);
        QFETCH(QString, banner);
        QFETCH(QString, strikeLine);
        QFETCH(bool, red);
        QFETCH(QString, logged);
        DesktopRoomRig rig;
        rig.api.server.on("POST", kAnalyze, FakeResponse::rawJson(reply, status));
        QVERIFY(rig.join());
        // The 7000 ms advanced here come back below as a timestamp of 7.0: the request carries
        // seconds, not milliseconds.
        rig.api.clock.advance(7000);
        // The list is compared whole below, so scripts sent while joining have to go first.
        rig.scripts.clear();
        rig.post(frameEvent());
        QVERIFY(rig.runUntil([&] { return !rig.screen->features()->isAnalyzingFrame(); }));
        QCOMPARE(rig.scripts, script.isEmpty() ? QStringList() : QStringList({ script }));

        const Json sent = rig.api.server.requestsTo(kAnalyze).first().json();
        QVERIFY(sent["frame_base64"] == Json("/9j/4AAQ"));
        QVERIFY(sent["timestamp"] == Json(7.0));
        QVERIFY(sent["room_id"] == Json("room-42"));
        QVERIFY(sent["user_id"] == Json("user-me"));
        QCOMPARE(rig.api.server.requestsTo(kAnalyze).first().header("Authorization"), QByteArray("Bearer id-token-1"));

        DesktopRoomStrikeBanner* shown = rig.screen->strikeBanner();
        QCOMPARE(shown->isVisible(), !banner.isEmpty());
        if (!banner.isEmpty()) {
            QCOMPARE(shown->message(), banner);
            QCOMPARE(shown->strikeLine(), strikeLine);
            // Compared with the flag, so rows that are not red also check that the colour is a
            // different one.
            QCOMPARE(shown->fill() == QColor(0xEF, 0x44, 0x44), red);
            // Brackets the display time: still visible 200 ms before its end, gone 100 ms after
            // it.
            rig.api.clock.advance(DesktopRoomFeatures::kStrikeMessageMs - 200);
            QVERIFY(shown->isVisible());
            rig.api.clock.advance(300);
            QVERIFY(!shown->isVisible());
        }
        if (!logged.isEmpty())
            QVERIFY(rig.log.lines().contains(logged));
        // Holds for every row: neither a second strike nor a failed analysis ends the call or
        // raises an error.
        QVERIFY(rig.room().isInCall());
        QVERIFY(!rig.room().errorMessage());
    }

    // After a warning, an analysis that fails (a failure status, an answer that cannot be read,
    // no answer in time) changes nothing: the strikes and the cadence stay as the service set them.
    void aFailedAnalysisChangesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("failure status") << "status";
        QTest::newRow("unreadable answer") << "unreadable";
        QTest::newRow("no answer within 10 s") << "timeout";
    }
    void aFailedAnalysisChangesNothing()
    {
        QFETCH(QString, failure);
        DesktopRoomRig rig;
        // The timeout case delays a perfectly valid verdict of 0 strikes by 600 s. Applying it
        // would reset the count to 0, which the check for 1 below would show.
        FakeResponse failed = failure == u"status" ? FakeResponse::json({ { "error", "boom" } }, 500)
            : failure == u"unreadable"             ? FakeResponse::rawJson(QByteArray("<html/>"), 200)
                                                   : FakeResponse::json(verdict(0, 15)).after(600'000);
        rig.api.server.onSequence(
            "POST", kAnalyze, { FakeResponse::json(verdict(1, 10, "Please keep it friendly")), failed });
        QVERIFY(rig.join());
        rig.post(frameEvent());
        QVERIFY(rig.runUntil([&] { return !rig.screen->features()->isAnalyzingFrame(); }));
        QCOMPARE(rig.screen->features()->strikeCount(), 1);
        // Drops the updateCadence(10) that the first verdict sent, so that the filters below see
        // only what the failure caused.
        rig.scripts.clear();

        rig.post(frameEvent("second"));
        // The wait is longer than the 10 s after which the analysis gives up, so the timeout row
        // can finish on its own.
        QVERIFY(rig.runUntil([&] { return !rig.screen->features()->isAnalyzingFrame(); }, 15'000));
        QCOMPARE(rig.api.server.requestsTo(kAnalyze).size(), 2);
        QCOMPARE(rig.screen->features()->strikeCount(), 1);
        QCOMPARE(rig.screen->features()->maxStrikes(), 3);
        QVERIFY(rig.scripts.filter(QStringLiteral("updateCadence(")).isEmpty());
        QVERIFY(rig.scripts.filter(QStringLiteral("stopModeration()")).isEmpty());
        QVERIFY(rig.room().isInCall());
    }

    // The page captures faster than the service answers: the frames in between are dropped.
    void analysesNeverOverlap()
    {
        DesktopRoomRig rig;
        // Holds the open reply so that the test decides when the service answers. The guarded
        // pointer turns null if the writer is destroyed.
        QPointer<ResponseWriter> held;
        rig.api.server.on("POST", kAnalyze,
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        QVERIFY(rig.join());
        // Before the join succeeded, frames are not analysed at all.
        rig.post(frameEvent());
        QVERIFY(rig.runUntil([&] { return held != nullptr; }));
        rig.post(frameEvent("second"));
        rig.post(frameEvent("third"));
        // Gives a request sent by mistake time to reach the server before the count is taken.
        rig.runFor(500);
        QCOMPARE(rig.api.server.requestsTo(kAnalyze).size(), 1);
        held->write(QByteArray(verdict(0, 15).dump().c_str()));
        held->finish();
        QVERIFY(rig.runUntil([&] { return !rig.screen->features()->isAnalyzingFrame(); }));
        // Once the answer is in, a new frame is sent again, which makes this the second request.
        rig.post(frameEvent("fourth"));
        QVERIFY(rig.runUntil([&] { return rig.api.server.requestsTo(kAnalyze).size() == 2; }));
    }

    // A removal ends the call for good: the error view stays, whatever the page says next.
    void banEndsTheCallForGood_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("with the service's message")
            << QByteArray(verdict(3, 0, "You have been removed", true).dump().c_str()) << "You have been removed";
        QTest::newRow("without one") << QByteArray(verdict(3, 0, nullptr, true).dump().c_str())
                                     << "Removed due to repeated violations";
    }

    void banEndsTheCallForGood()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        DesktopRoomRig rig;
        // The service answers a removal with 403.
        rig.api.server.on("POST", kAnalyze, FakeResponse::rawJson(reply, 403));
        QVERIFY(rig.join(false));
        rig.post(frameEvent());
        // The analysis runs asynchronously, so the error message marks the point where the ban has
        // taken effect.
        QVERIFY(rig.runUntil([&] { return rig.room().errorMessage().has_value(); }));
        QCOMPARE(*rig.room().errorMessage(), message);
        QVERIFY(rig.screen->errorView()->isVisible());
        QVERIFY(!rig.screen->callView()->isVisible());
        // The page is told to leave exactly once, and the backend room is left as well; that
        // request is asynchronous and has to be waited for.
        QCOMPARE(rig.count(QStringLiteral("leaveMeeting()")), 1);
        QVERIFY(
            rig.runUntil([&] { return !rig.api.server.requestsTo(QStringLiteral("/video/room/leave")).isEmpty(); }));

        // Neither a reloaded page, the lost connection, the no-show limit nor the countdown takes
        // the user on.
        rig.post(QStringLiteral(R"({"event":"ready"})"));
        rig.post(QStringLiteral(R"({"event":"initResult","success":true})"));
        rig.post(QStringLiteral(R"({"event":"connected","value":false})"));
        // 200 s outlasts the two-minute call countdown, so a timer still running after the ban
        // would have fired by now.
        rig.api.clock.advance(200'000);
        QVERIFY(rig.screen);
        QVERIFY(rig.screen->errorView()->isVisible());
        QVERIFY(!rig.sheet());
        QVERIFY(rig.api.server.requestsTo(kQueueJoinPath()).isEmpty());
        // The one join is the original one: the replayed "ready" and "initResult" events must not
        // start another.
        QCOMPARE(rig.api.server.requestsTo(QStringLiteral("/video/room/join")).size(), 1);
        QCOMPARE(*rig.room().errorMessage(), message);
    }

    // The switch: on asks the coach to listen, a refusal is only logged and the switch stays on.
    void coachToggle()
    {
        DesktopRoomRig rig;
        // Four tips used without a pro account leave none, which is what makes the coach refuse
        // below.
        rig.api.server.on("GET", "/coach/usage", FakeResponse::json({ { "tips_used_today", 4 }, { "is_pro", false } }));
        QVERIFY(rig.join());
        DesktopRoomFeatures& features = *rig.screen->features();
        // Waits for the usage to arrive, so that the switch is turned on with the count already
        // known to be zero.
        QVERIFY(rig.runUntil([&] { return features.tipsRemaining() == 0; }));
        QVERIFY(!rig.screen->coachOverlay()->isVisible());

        features.toggleAICoach();
        QVERIFY(features.isAICoachActive());
        QVERIFY(rig.runUntil([&] {
            return rig.log.lines().contains(
                QStringLiteral("[DesktopCoach] Error: ") + QLatin1String(TalvioCoachService::kNoTipsLeftToStart));
        }));
        QVERIFY(features.isAICoachActive());
        QVERIFY(rig.screen->coachButton()->isActive());
        QVERIFY(rig.screen->coachOverlay()->isVisible());

        // Switching off has to clear listening, the current tip and the overlay together, even
        // after a refused start.
        features.toggleAICoach();
        QVERIFY(!features.isAICoachActive());
        QVERIFY(!features.isCoachListening());
        QVERIFY(!features.currentCoachTip());
        QVERIFY(!rig.screen->coachOverlay()->isVisible());
    }

private:
    // Must stay equal to the path the app requests: the ban test checks that nothing was sent
    // there, and a wrong path would let it pass without testing anything.
    static QString kQueueJoinPath() { return QStringLiteral("/video/matchmaking/join"); }
};

// The class carries Q_OBJECT inside a source file, so moc's output has to be included at the end,
// after the class definition.
TALVIO_TEST_MAIN(TestDesktopRoomFeatures)
#include "tst_desktop_room_features.moc"
