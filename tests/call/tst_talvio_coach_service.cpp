#include "app/core/session/user_session.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/services/transcription_segment.h"
#include "app/services/whisper_transcription_service.h"
#include "app/utils/app_exception.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QTest>

#include <memory>

namespace {

// Stands in for live transcription: the test says what was heard and what the final text is.
class CoachTranscriptionStandIn final : public WhisperTranscriptionService {
public:
    // Counted on entry, before the delay and the failure, so zero means that the coach never tried
    // to capture, not that capture failed.
    int starts = 0;
    int stops = 0;
    int forceStops = 0;
    QString finalText;
    bool failStart = false;
    qint64 startDelayMs = 0; // capture that takes a while to start

    // The co_await and the throw both sit inside a coroutine, so a failure reaches the coach when
    // it awaits the task. The delay runs on the test clock and ends only once a test moves that
    // clock past it.
    QCoro::Task<> startDirectCapture() override
    {
        ++starts;
        if (startDelayMs > 0)
            co_await Clock::delay(startDelayMs);
        if (failStart)
            throw AppException(QStringLiteral("No microphone"));
    }
    QCoro::Task<QString> stopRecording() override
    {
        ++stops;
        co_return finalText;
    }
    QCoro::Task<> forceStop() override
    {
        ++forceStops;
        co_return;
    }

    // Takes the route of real segments, through the callback the coach installed. An empty
    // optional stands for a segment whose refined text is still pending. Without a callback, as
    // after a normal stop, the words are dropped.
    void hear(const std::optional<QString>& refined)
    {
        TranscriptionSegment segment;
        segment.refinedText = refined;
        if (onTranscriptionSegment)
            onTranscriptionSegment(segment);
    }
};

// A sentence of exactly length characters.
QString coachSpeech(int length)
{
    // The phrase is 50 characters with its blank, so the repeats give 500 and lengths from 1 to
    // 501 work. For 100, left(99) ends on the question mark and the full stop makes 100. Neither
    // end is a blank, so the coach's trimming can't shorten the text and shift a threshold test.
    const QString words = QStringLiteral("So what got you into climbing in the first place? ").repeated(10);
    return words.left(length - 1) + QLatin1Char('.');
}

// A signed-in user, the coach over a stand-in transcription, and one room that records what the
// coach tells it.
struct CoachRig {
    // The order of the members matters: the coach is built from the transcription, so that must be
    // declared before it, and on destruction the coach goes first.
    ApiTestFixture f;
    CoachTranscriptionStandIn transcription;
    TalvioCoachService coach { transcription };
    // Held by pointer so that a test can destroy the room in the middle of a run. It is the object
    // the callbacks are tied to.
    std::unique_ptr<QObject> room = std::make_unique<QObject>();
    QList<CoachTip> tips;
    QList<int> remaining;
    QStringList errors;
    QList<bool> listening;

    CoachRig()
    {
        // The token has to be stored before the first request, which carries it as a bearer
        // header. Three days of validity lie far beyond the minutes of virtual time a test uses.
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3 * 24 * 3600)));
        f.server.on("POST", "/coach/event", FakeResponse::json({ { "success", true } }));
        coach.setCallbacks(room.get(),
            { .onTipReceived = [this](const CoachTip& tip) { tips << tip; },
                .onTipsRemainingChanged = [this](int n) { remaining << n; },
                .onError = [this](const QString& message) { errors << message; },
                .onListeningStateChanged = [this](bool on) { listening << on; } });
    }

    void usage(const Json& reply, int status = 200)
    {
        // Sets the reply first and then lets the coach fetch it. A test may call this several
        // times on one rig to see how a later reply acts on the counts of an earlier one.
        f.server.on("GET", "/coach/usage", FakeResponse::json(reply, status));
        TaskTest::waitForTask(coach.initialize());
    }
    // Waits until the start has finished. A test that has to act in the middle of a start launches
    // the task itself and moves the clock by hand.
    bool start() { return TaskTest::waitForTask(coach.startListening(QStringLiteral("room-7"))); }
    // Moves virtual time on, standing still while an answer of the local server is on its way.
    void runFor(qint64 ms) { QVERIFY2(ServerTime::run(f.clock, ms), "the local server did not answer in time"); }
    QList<RecordedRequest> tipRequests() const { return f.server.requestsTo(QStringLiteral("/coach/getTip")); }
    QList<Json> events() const
    {
        QList<Json> bodies;
        for (const RecordedRequest& r : f.server.requestsTo(QStringLiteral("/coach/event")))
            bodies << r.json();
        return bodies;
    }
};

const Json kTipReply
    = { { "tip", { { "type", "icebreaker" }, { "text", "Ask about the mountain." } } }, { "tips_remaining", 3 } };

} // namespace

// The in-call coach over live transcription and the backend's coach endpoints, on the virtual clock.
class TestTalvioCoachService : public QObject {
    Q_OBJECT

private slots:
    // The day's usage from the backend, and what the rooms read from it.
    void tipsRemaining_data()
    {
        // A free user has 4 tips a day and the result is held between 0 and 4: 9 used would give
        // -5 and becomes 0, while -2 used would give 6 and becomes 4. A pro user gets -1, meaning
        // no limit, so a request is allowed although the number is below zero.
        QTest::addColumn<QByteArray>("usage");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("canRequest");
        QTest::newRow("none used") << QByteArray(R"({"tips_used_today":0,"is_pro":false})") << 4 << true;
        QTest::newRow("three used") << QByteArray(R"({"tips_used_today":3})") << 1 << true;
        QTest::newRow("four used") << QByteArray(R"({"tips_used_today":4,"is_pro":false})") << 0 << false;
        QTest::newRow("more than four") << QByteArray(R"({"tips_used_today":9})") << 0 << false;
        QTest::newRow("below zero") << QByteArray(R"({"tips_used_today":-2})") << 4 << true;
        QTest::newRow("pro") << QByteArray(R"({"tips_used_today":12,"is_pro":true})") << -1 << true;
        QTest::newRow("keys absent") << QByteArray(R"({})") << 4 << true;
    }
    void tipsRemaining()
    {
        QFETCH(QByteArray, usage);
        CoachRig rig;
        rig.usage(WireJson::parse(usage));
        QTEST(rig.coach.tipsRemaining(), "remaining");
        QTEST(rig.coach.canRequestTip(), "canRequest");
        // Loading the usage reports the count exactly once, even when nothing has been used yet.
        QCOMPARE(rig.remaining, QList<int> { rig.coach.tipsRemaining() });
    }

    // A failed usage request or a reply of the wrong shape keeps the counts; the tier decides pro.
    void usageFailuresKeepCountsAndTierSetsPro()
    {
        CoachRig rig;
        // Three used leaves 1. The 503 and the text in place of a number must neither change that
        // nor report it again, hence the single entry in the list.
        rig.usage({ { "tips_used_today", 3 } });
        rig.usage({ { "error", "down" } }, 503);
        rig.usage({ { "tips_used_today", "many" } });
        QCOMPARE(rig.coach.tipsRemaining(), 1);
        QCOMPARE(rig.remaining, QList<int> { 1 });

        // Going pro reports -1, and going back to basic reports 1 again: the used count of 3
        // outlives the time as pro.
        rig.coach.updateSubscriptionTier(SubscriptionTier::pro);
        rig.coach.updateSubscriptionTier(SubscriptionTier::basic);
        QCOMPARE(rig.remaining, QList<int>({ 1, -1, 1 }));
    }

    // The 15 s tick asks only with 100 characters heard, and never within 30 s of the last
    // attempt, whether that attempt succeeded or failed.
    void tipTicks_data()
    {
        // Ticks fall at 15, 30 and 45 s and the samples are taken 5 s after each. With enough text
        // the tick at 15 s asks, the one at 30 s is only 15 s later and skips, and the one at 45 s
        // is exactly 30 s later and asks again: 1, 1, 2.
        QTest::addColumn<int>("heard");
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QList<int>>("requestsAt20s35s50s");
        QTest::addColumn<int>("tipsShown");
        QTest::newRow("99 characters") << 99 << 200 << QList<int> { 0, 0, 0 } << 0;
        QTest::newRow("100 characters") << 100 << 200 << QList<int> { 1, 1, 2 } << 2;
        QTest::newRow("failed request keeps the gap") << 100 << 500 << QList<int> { 1, 1, 2 } << 1;
    }
    void tipTicks()
    {
        QFETCH(int, heard);
        QFETCH(int, firstStatus);
        QFETCH(QList<int>, requestsAt20s35s50s);
        CoachRig rig;
        // The first request gets the status under test and the second a good tip. That is why the
        // row with the 500 ends with one tip shown and not two.
        rig.f.server.onSequence("POST", "/coach/getTip",
            { FakeResponse::json(firstStatus == 200 ? kTipReply : Json { { "error", "busy" } }, firstStatus),
                FakeResponse::json(kTipReply) });
        QVERIFY(rig.start());
        rig.transcription.hear(coachSpeech(heard));
        for (int i = 0; i < 3; ++i) {
            // A first step of 20 s and then two of 15 s land on the sample times 20, 35 and 50 s,
            // well away from the ticks themselves.
            rig.runFor(i == 0 ? 20'000 : 15'000);
            QTRY_COMPARE(rig.tipRequests().size(), requestsAt20s35s50s[i]);
        }
        QFETCH(int, tipsShown);
        QTRY_COMPARE(rig.tips.size(), tipsShown);
        if (!rig.tipRequests().isEmpty()) {
            // Copied on purpose: tipRequests() returns a temporary list, and a reference into it
            // would dangle after this statement.
            const RecordedRequest request = rig.tipRequests().first();
            QCOMPARE(WireJson::dump(request.json()),
                WireJson::dump({ { "transcript", coachSpeech(heard) }, { "session_id", "room-7" } }));
            QVERIFY(request.header("Authorization").startsWith("Bearer "));
        }
    }

    // How an answer changes the day's count; a pro user's count stays.
    void tipAnswers_data()
    {
        QTest::addColumn<QByteArray>("usage");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("used");
        QTest::addColumn<QList<int>>("remainingReports");
        QTest::addColumn<QString>("tip"); // empty: none shown
        // The backend's number wins over the local one: 2 remaining of 4 means 2 used, although a
        // single tip was asked for.
        QTest::newRow("tips_remaining 2 over a local 0")
            << QByteArray(R"({"tips_used_today":0})")
            << QByteArray(R"({"tip":{"type":"suggestion","text":"Slow down."},"tips_remaining":2})") << 2
            << QList<int> { 4, 2 } << "CoachTip(suggestion: Slow down.)";
        // With no number from the backend the coach adds one itself: 1 used becomes 2, which
        // leaves 2.
        QTest::newRow("no tips_remaining counts one more")
            << QByteArray(R"({"tips_used_today":1})") << QByteArray(R"({"tip":{"type":"emotional","text":"Smile."}})")
            << 2 << QList<int> { 3, 2 } << "CoachTip(emotional: Smile.)";
        QTest::newRow("type absent is a tip")
            << QByteArray(R"({"tips_used_today":0})") << QByteArray(R"({"tip":{"text":"Listen."},"tips_remaining":3})")
            << 1 << QList<int> { 4, 3 } << "CoachTip(tip: Listen.)";
        // The tip is still shown, with an absent text taken as empty, but tips_remaining is
        // ignored, so the -1 from loading the usage stays the only report.
        QTest::newRow("pro keeps the count") << QByteArray(R"({"tips_used_today":0,"is_pro":true})")
                                             << QByteArray(R"({"tip":{"type":"icebreaker"},"tips_remaining":2})") << 0
                                             << QList<int> { -1 } << "CoachTip(icebreaker: )";
        // Without a tip the whole answer is passed over, its tips_remaining included: nothing is
        // counted and nothing more is reported.
        QTest::newRow("no tip object") << QByteArray(R"({"tips_used_today":0})")
                                       << QByteArray(R"({"tip":null,"tips_remaining":2})") << 0 << QList<int> { 4 }
                                       << QString();
    }
    void tipAnswers()
    {
        QFETCH(QByteArray, usage);
        QFETCH(QByteArray, answer);
        QFETCH(QString, tip);
        CoachRig rig;
        rig.usage(WireJson::parse(usage));
        rig.f.server.on("POST", "/coach/getTip", FakeResponse::rawJson(answer));
        QVERIFY(rig.start());
        rig.transcription.hear(coachSpeech(150));
        rig.runFor(15'000);
        QTRY_COMPARE(rig.tipRequests().size(), 1);
        if (tip.isEmpty()) {
            // There is no event to wait for when nothing should be shown, so one more second gives
            // the answer time to be handled before the list is checked.
            rig.runFor(1'000);
            QVERIFY(rig.tips.isEmpty());
        } else {
            QTRY_COMPARE(rig.tips.size(), 1);
            QCOMPARE(rig.tips.first().toString(), tip);
        }
        // The count is a 64-bit number and QTEST needs the same type as the column, hence the
        // cast.
        QTEST(int(rig.coach.tipsUsedToday()), "used");
        QTEST(rig.remaining, "remainingReports");
    }

    // The daily limit: the count the backend gives (4 when it gives none), 0 left, the message;
    // the timer keeps ticking but asks no more.
    void dailyLimit_data()
    {
        // A count in the 429 body is taken as it is, even 6, which is over the limit. What remains
        // is still 0, as it never drops below that.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("used");
        QTest::newRow("with a count") << QByteArray(R"({"error":"Daily tip limit reached","tips_used_today":4})") << 4;
        QTest::newRow("without a count") << QByteArray(R"({"error":"Daily tip limit reached"})") << 4;
        QTest::newRow("a count of six") << QByteArray(R"({"tips_used_today":6})") << 6;
    }
    void dailyLimit()
    {
        QFETCH(QByteArray, body);
        CoachRig rig;
        rig.f.server.on("POST", "/coach/getTip", FakeResponse::rawJson(body, 429));
        QVERIFY(rig.start());
        rig.transcription.hear(coachSpeech(120));
        rig.runFor(15'000);
        QTRY_COMPARE(rig.errors, QStringList { QString::fromUtf8(TalvioCoachService::kTipLimitReached) });
        // This test never loads the usage, so the 0 comes from the refused request alone.
        QCOMPARE(rig.remaining, QList<int> { 0 });
        QTEST(int(rig.coach.tipsUsedToday()), "used");
        QVERIFY(!rig.coach.canRequestTip());
        // Runs to 75 s, past ticks at 45 and 75 s that the 30 s gap would let through. A request
        // count that stays at 1 therefore shows the limit at work and not the gap.
        rig.runFor(60'000);
        QCOMPARE(rig.tipRequests().size(), 1);
        QVERIFY(rig.coach.isListening());
    }

    // No free tips left: refused with the message, capture never starts, nothing reported.
    void startRefusedWithFourUsed()
    {
        CoachRig rig;
        rig.usage({ { "tips_used_today", 4 } });
        QVERIFY(!rig.start());
        QCOMPARE(rig.errors, QStringList { QString::fromUtf8(TalvioCoachService::kNoTipsLeftToStart) });
        QCOMPARE(rig.transcription.starts, 0);
        QVERIFY(!rig.coach.isListening());
        QVERIFY(rig.listening.isEmpty());
        // Gives an event sent in the background time to arrive, so that the empty list below means
        // something.
        rig.runFor(1'000);
        QVERIFY(rig.events().isEmpty());
    }

    // Starting twice keeps the first start; a capture that fails to start is reported.
    void startTwiceAndStartFailure()
    {
        {
            // The inner scope ends this rig before the next one signs in, since both store their
            // token in the one UserSession instance.
            CoachRig rig;
            QVERIFY(rig.start());
            rig.transcription.hear(QStringLiteral("Hello there"));
            QVERIFY(rig.start());
            // The second start answers true without touching capture, and the 11 characters of the
            // first are still there. Restarting would have emptied the transcript and reported
            // listening twice.
            QCOMPARE(rig.transcription.starts, 1);
            QCOMPARE(rig.coach.transcriptLength(), 11);
            QCOMPARE(rig.listening, QList<bool> { true });
        }
        CoachRig failing;
        failing.transcription.failStart = true;
        QVERIFY(!failing.start());
        QCOMPARE(failing.errors, QStringList { "Failed to start listening: Exception: No microphone" });
        QVERIFY(!failing.coach.isListening());
        QVERIFY(failing.listening.isEmpty());
    }

    // A stop reports the whole seconds listened, with the final text joined to the transcript and
    // the callbacks removed; a force stop reports nothing, drops the transcript, keeps the callbacks.
    void stopAndForceStop()
    {
        CoachRig rig;
        QVERIFY(rig.start());
        rig.transcription.hear(QStringLiteral("Nice to meet you"));
        rig.transcription.finalText = QStringLiteral("bye now");
        // Whole seconds are cut and not rounded, so 61.9 s must be reported as 61. The 16
        // characters heard are below the 100 needed, so no tip request mixes in over that minute.
        rig.runFor(61'900);
        TaskTest::waitForTask(rig.coach.stopListening());
        QTRY_COMPARE(rig.events().size(), 2);
        QCOMPARE(WireJson::dump(rig.events()[0]), QString(R"({"event":"listening_started","session_id":"room-7"})"));
        QCOMPARE(WireJson::dump(rig.events()[1]),
            QString(R"({"event":"listening_stopped","session_id":"room-7","duration_seconds":61})"));
        // 16 characters, one joining blank and the 7 of the final text make 24.
        QCOMPARE(rig.coach.transcriptLength(), QStringLiteral("Nice to meet you bye now").size());
        QVERIFY(!rig.transcription.onTranscriptionSegment);
        QVERIFY(!rig.transcription.onFinalTranscription);
        QCOMPARE(rig.listening, QList<bool>({ true, false }));
        TaskTest::waitForTask(rig.coach.stopListening()); // not listening: nothing more
        QCOMPARE(rig.transcription.stops, 1);

        QVERIFY(rig.start());
        QCOMPARE(rig.coach.transcriptLength(), 0); // a restart starts a new transcript
        rig.transcription.hear(QStringLiteral("Again"));
        TaskTest::waitForTask(rig.coach.forceStop());
        // A stop event would have a second to arrive here, so staying at three events proves that
        // the force stop sent none.
        rig.runFor(1'000);
        QTRY_COMPARE(rig.events().size(), 3); // only the second start
        QCOMPARE(rig.coach.transcriptLength(), 0);
        QVERIFY(!rig.coach.isListening());
        QVERIFY(rig.transcription.onTranscriptionSegment);
        QCOMPARE(rig.transcription.forceStops, 1);
        QCOMPARE(rig.listening, QList<bool>({ true, false, true, false }));
    }

    // Segments without refined text are skipped; others join with a blank, trimmed.
    void segmentHandler_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("segments");
        QTest::addColumn<int>("length");
        QTest::newRow("pending segment") << QList<std::optional<QString>> { std::nullopt } << 0;
        QTest::newRow("empty text") << QList<std::optional<QString>> { QString(), QString("") } << 0;
        // Null and empty strings are both skipped, and a skipped segment leaves no extra blank
        // behind: "Hi" and "there" give 2 + 1 + 5 = 8.
        QTest::newRow("two joined") << QList<std::optional<QString>> { QString("Hi"), QString(), QString("there") }
                                    << 8;
        QTest::newRow("outer blanks trimmed")
            << QList<std::optional<QString>> { QString("  hi "), QString("  "), QString("you") } << 6;
    }
    void segmentHandler()
    {
        QFETCH(QList<std::optional<QString>>, segments);
        CoachRig rig;
        QVERIFY(rig.start());
        for (const std::optional<QString>& segment : segments)
            rig.transcription.hear(segment);
        QTEST(int(rig.coach.transcriptLength()), "length");
    }

    // A room closed while the coach listens is never called; the next room takes the callbacks.
    void closedRoomIsNeverCalled()
    {
        CoachRig rig;
        rig.f.server.on("POST", "/coach/getTip", FakeResponse::json(kTipReply));
        QVERIFY(rig.start());
        rig.transcription.hear(coachSpeech(100));
        // Closed after the start, so the room has already been told once that the coach is
        // listening. Nothing may reach it from here on.
        rig.room.reset();
        rig.runFor(15'000);
        QTRY_COMPARE(rig.tipRequests().size(), 1);
        // The answer is still processed without a room: 3 remaining of 4 counts as 1 used.
        QTRY_COMPARE(rig.coach.tipsUsedToday(), qint64(1));
        QVERIFY(rig.tips.isEmpty());
        QVERIFY(rig.remaining.isEmpty());

        QObject nextRoom;
        QList<bool> nextListening;
        // Just one callback is set, so this also covers a room that leaves the others empty.
        rig.coach.setCallbacks(&nextRoom, { .onListeningStateChanged = [&](bool on) { nextListening << on; } });
        TaskTest::waitForTask(rig.coach.forceStop());
        QCOMPARE(nextListening, QList<bool> { false });
        QCOMPARE(rig.listening, QList<bool> { true });
    }

    // A call that ends while capture is still starting leaves the coach off: it never listens
    // and sends nothing.
    void forceStopWhileStarting()
    {
        CoachRig rig;
        rig.transcription.startDelayMs = 2'000;
        // Launched without waiting, because capture needs 2 s of virtual time that this test has
        // to supply in parts: 500 ms, the force stop, then the rest.
        auto start = TaskTest::start(rig.coach.startListening(QStringLiteral("room-7")));
        rig.f.clock.advance(500);
        TaskTest::waitForTask(rig.coach.forceStop());
        rig.runFor(2'000);
        QVERIFY(!TaskTest::finish(start));
        QVERIFY(!rig.coach.isListening());
        rig.transcription.hear(coachSpeech(200));
        // 200 characters and three tick times would be enough for a request if the coach had gone
        // on to listen after its late capture start.
        rig.runFor(45'000);
        QVERIFY(rig.events().isEmpty());
        QVERIFY(rig.tipRequests().isEmpty());
        // The force stop reports false although true was never reported, so a room can get an off
        // without an on before it.
        QCOMPARE(rig.listening, QList<bool> { false });
    }
};

// The class with Q_OBJECT lives in a .cpp, so the moc output has to be included after it, as the
// last line does.
TALVIO_TEST_MAIN(TestTalvioCoachService)
#include "tst_talvio_coach_service.moc"
