/*
 * Drives the speech service from request to end of playback against a local HTTP server, a fake
 * audio player and a virtual clock, so that waits of many seconds take little real time. A test
 * sets the server's answer and the length the player reports, starts speak(), and lets drive()
 * alternate between real network events and jumps of the clock until its condition holds. It then
 * compares request times, the bytes loaded into the player, stored preferences, log lines and what
 * the owner's callbacks received. Server, environment and player plugin are renewed for each test,
 * but the clock runs on, so times are measured from the end of init(). Services are built after
 * the fakes, and each Seen must outlive the service that writes to it.
 */
#include "app/platform/plugin_registry.h"
#include "app/services/empty_audio_source.h"
#include "app/services/my_audio_source.h"
#include "app/services/storage_service.h"
#include "app/services/tts_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_audio_session.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QRegularExpression>
#include <QTest>

#include <numeric>

namespace {

// The placeholder lets one handler answer whatever voice is asked for. The exact path below is
// used where the chosen voice itself is checked.
constexpr auto kRoute = "/v1/text-to-speech/{voiceId}/with-timestamps";
const QString kEnglishFemalePath = QStringLiteral("/v1/text-to-speech/cgSgspJ2msm6clMCkdW9/with-timestamps");

// Bytes the fake decoder takes for MP3: a frame sync, then filler.
QByteArray mp3(char fill = 'a')
{
    // The length is given because the last of the four bytes is zero: read as a C string, the
    // literal would end after three. With the filler a sample is 404 bytes.
    QByteArray bytes("\xFF\xFB\x90\x00", 4);
    bytes.append(QByteArray(400, fill));
    return bytes;
}

// Times are in seconds, and the lists run parallel to chars, one entry per character. Nothing
// enforces equal lengths, and the "bad timings" case depends on that by giving two characters but
// one time.
struct Timing {
    QString chars;
    QList<double> starts;
    QList<double> ends;
};

Json alignmentJson(const Timing& timing)
{
    // The lists start as arrays rather than default values, so an empty Timing is still sent as
    // three empty lists. emptyTimingsAreMadeUpAfterPlayback needs that form.
    Json characters = Json::array();
    // One entry is written per UTF-16 unit, so a character outside the basic plane would be split
    // in two. The texts used here have none.
    for (QChar c : timing.chars)
        characters.push_back(QString(c));
    Json starts = Json::array();
    for (double s : timing.starts)
        starts.push_back(s);
    Json ends = Json::array();
    for (double e : timing.ends)
        ends.push_back(e);
    Json alignment = Json::object();
    alignment["characters"] = characters;
    alignment["character_start_times_seconds"] = starts;
    alignment["character_end_times_seconds"] = ends;
    return alignment;
}

FakeResponse timedAnswer(const QByteArray& audio, const Timing& timing)
{
    // The audio travels as base64 text inside the JSON, which is why a test can check that the
    // decoded bytes, not the reply body, reach the player.
    Json body = Json::object();
    body["audio_base64"] = QString::fromLatin1(audio.toBase64());
    body["normalized_alignment"] = alignmentJson(timing);
    return FakeResponse::json(body);
}

FakeResponse plainMp3(const QByteArray& audio = mp3())
{
    return FakeResponse::text(audio, 200, "audio/mpeg");
}

// Both parameters are taken by value so that they live in the coroutine's own frame. The flag
// stays valid even when a test has returned and dropped its copy. If the task throws, the flag is
// never set and drive() reports failure instead.
QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}

// Starts a task and tells when it has ended.
std::shared_ptr<bool> start(QCoro::Task<> task)
{
    auto done = std::make_shared<bool>(false);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The speak() passed in has therefore already run to its first suspension, and a call
    // that never suspends is marked done before start() returns.
    markDone(std::move(task), done);
    return done;
}

using Alignments = QList<CharAlignment>;

// Each row is character, start and duration in milliseconds. The third number is a length, not an
// end time: { "e", 100, 120 } ends at 220.
Alignments alignments(const QList<std::tuple<QString, qint64, qint64>>& rows)
{
    Alignments list;
    for (const auto& [c, start, duration] : rows)
        list.append(CharAlignment { c, start, duration });
    return list;
}

// What the owner's three callbacks received.
struct Seen {
    struct Boundary {
        int charOffset = -1;
        Alignments alignments;
        QList<int> map;
        // Only the number of words is kept. An empty optional means the service passed no word
        // list, which is a different result from a list of zero words.
        std::optional<qsizetype> words;
    };
    QList<Boundary> boundaries;
    QList<PlayerState> states;
    QList<qint64> positions;
};

} // namespace

// Used by QCOMPARE to print both sides when they differ. The string is allocated by
// QTest::toString and released by the test framework, so nothing here may keep it.
char* toString(const CharAlignment& a)
{
    return QTest::toString(QStringLiteral("(%1, %2, %3)").arg(a.character).arg(a.startTimeMs).arg(a.durationMs));
}

char* toString(const PlayerState& state)
{
    return QTest::toString(
        QStringLiteral("(%1, %2)").arg(state.playing).arg(processingStateName(state.processingState)));
}

// Makes the types usable as data columns for addColumn and QFETCH. On 64-bit builds qsizetype is
// the same type as qint64, so the optional word count is covered by the second declaration.
Q_DECLARE_METATYPE(Alignments)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestTTSService : public QObject {
    Q_OBJECT

    VirtualClock m_clock; // one clock for the run: the 2 s spacing is shared by every instance
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeHttpServer> m_server;
    // Borrowed, never deleted here. init() points it at a newly installed plugin, so a pointer to
    // it or to its players must not be carried from one test to the next.
    FakeAudioPlayerPlugin* m_players = nullptr;
    QList<qint64> m_requestTimes; // virtual time of each request's arrival, from the test's start
    // Zero point for elapsed(). It is needed because the clock is never set back between tests.
    qint64 m_startMs = 0;

    std::unique_ptr<TTSService> makeService(Seen& seen)
    {
        // The callbacks hold a reference to seen, so it must be declared before the service in the
        // test: locals are destroyed in reverse order, and the service then goes first.
        return std::make_unique<TTSService>(
            [&seen](int charOffset, const Alignments& list, const QList<int>& map,
                const std::optional<QList<WordAlignment>>& words) {
                seen.boundaries.append(
                    { charOffset, list, map, words ? std::optional<qsizetype>(words->size()) : std::nullopt });
            },
            [&seen](const PlayerState& state) { seen.states.append(state); },
            [&seen](qint64 position) { seen.positions.append(position); });
    }

    // Lets the network answer (real time), then moves virtual time to the next timer, until done
    // holds or maxMs of virtual time have passed.
    bool drive(const std::function<bool()>& done, const QList<TTSService*>& services, qint64 maxMs = 60'000)
    {
        // The limit counts virtual time only. A minute of retries and playback passes in a few
        // jumps.
        const qint64 end = m_clock.monotonicMs() + maxMs;
        for (;;) {
            // Replies come over a real socket and need real time. If the clock moved while one was
            // on its way, the 15 s request timeout could fire for an answer only milliseconds off,
            // so time stands still until no listed service awaits a reply. A service left out of
            // the list loses this protection.
            const bool settled = QTest::qWaitFor(
                [&] {
                    return std::none_of(
                        services.begin(), services.end(), [](TTSService* s) { return s->isAwaitingReply(); });
                },
                5000);
            // A reply held back by the test ends up here after 5 real seconds. Such tests must
            // move the clock or finish the reply themselves before calling drive().
            if (!settled)
                return false;
            // Gives work queued by the reply a chance to run before the condition is checked and
            // the next timer is chosen.
            QCoreApplication::processEvents();
            if (done())
                return true;
            const qint64 next = m_clock.nextDueInMs();
            // A negative value is taken to mean that no timer is pending, so waiting longer would
            // change nothing. A timer due exactly at the limit still runs; one due later ends the
            // loop.
            if (next < 0 || m_clock.monotonicMs() + next > end)
                return done();
            // Jumping exactly to the next timer, never past it, is what allows tests to compare
            // times for equality, such as 7000 rather than about 7000.
            m_clock.advance(next);
        }
    }

    qint64 elapsed() const { return m_clock.monotonicMs() - m_startMs; }

    // Speaks a reply of 100 ms to its end, so that the next request must wait for its turn.
    bool speakShortReply(TTSService& tts)
    {
        // The request goes out at 0 and playback ends at 100, so a following speak() has 1900 ms
        // to wait before its turn at 2000. The callers act inside that gap.
        m_server->on("POST", kRoute, plainMp3());
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(100); };
        auto done = start(tts.speak(QStringLiteral("One.")));
        return drive([&] { return *done; }, { &tts });
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // The storage service is one instance for the whole process, so it is initialised again
        // for each test, once the new environment exists.
        StorageService::instance().init();
        m_players = &FakeAudioPlayerPlugin::install();
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        // Set only after listen() has succeeded, and before a test builds its service, so that
        // requests go to this test's server.
        qputenv("TALVIO_ELEVENLABS_BASE_URL", m_server->baseUrl().toString().toUtf8());
        qputenv("TALVIO_ELEVENLABS_API_KEY", "sk-test-0123456789");
        m_requestTimes.clear();
        // elapsed() is evaluated when a request arrives, by which time the zero point below has
        // been set. The connection ends with the server in cleanup().
        connect(m_server.get(), &FakeHttpServer::requestReceived, this,
            [this](const RecordedRequest&) { m_requestTimes.append(elapsed()); });
        // Leave the spacing of earlier tests behind.
        m_clock.advance(TTSService::kRequestSpacingMs);
        // Taken after the jump over the spacing, so a test's first request can leave at once and
        // is recorded as time 0.
        m_startMs = m_clock.monotonicMs();
    }

    void cleanup()
    {
        // Torn down in reverse of init(): the server goes first, while the environment it was
        // started in still exists.
        m_server.reset();
        m_env.reset();
        qunsetenv("TALVIO_ELEVENLABS_BASE_URL");
        qunsetenv("TALVIO_ELEVENLABS_API_KEY");
    }

    void sendsTheExactRequestWithoutLoggingTheKey()
    {
        m_server->on("POST", kRoute, plainMp3());
        // Starts before the service is built, so messages logged during construction are searched
        // for the key as well.
        LogCapture log;
        Seen seen;
        auto tts = makeService(seen);
        const QString text = QStringLiteral("Hello there, “friend”.");
        auto done = start(tts->speak(text));
        QVERIFY(drive([&] { return *done; }, { tts.get() }));

        // Looking the request up by its full path also checks which voice was asked for, which the
        // handler's placeholder would let through unnoticed.
        const QList<RecordedRequest> requests = m_server->requestsTo(kEnglishFemalePath, "POST");
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& request = requests.first();
        QCOMPARE(request.header("accept"), QByteArray("audio/mpeg"));
        QCOMPARE(request.header("xi-api-key"), QByteArray("sk-test-0123456789"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("connection").toLower(), QByteArray("keep-alive"));
        // The body is compared byte for byte, so key order, spacing and number format count.
        // Parsing both sides first would hide such changes.
        QCOMPARE(request.body,
            QStringLiteral(R"({"text":"Hello there, “friend”.","model_id":"eleven_turbo_v2_5",)"
                           R"("voice_settings":{"stability":0.5,"similarity_boost":0.75}})")
                .toUtf8());
        // The search is for the start of the key, so a shortened key in the log fails the test
        // too.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("sk-test"), qPrintable(line));
    }

    void attemptsFollowTheirSchedule()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QList<qint64>, requestTimes);
        QFETCH(qint64, endsAt);
        QFETCH(bool, fails);

        QList<FakeResponse> answers;
        for (int status : statuses)
            answers << (status == 200 ? plainMp3() : FakeResponse::json({ { "detail", "busy" } }, status));
        // The rows with a single status expect three requests, so the last answer of the sequence
        // has to serve the remaining attempts as well.
        m_server->onSequence("POST", kRoute, answers);
        // With audio of 1000 ms a successful row ends exactly 1 s after its last request, which
        // ties endsAt to requestTimes.
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(1000); };
        LogCapture log;
        Seen seen;
        auto tts = makeService(seen);
        auto done = start(tts->speak(QStringLiteral("Are you there?")));
        QVERIFY(drive([&] { return *done; }, { tts.get() }));

        QCOMPARE(m_requestTimes, requestTimes);
        QCOMPARE(elapsed(), endsAt);
        // The message must appear once for the whole reply, not once per attempt, and must be
        // missing when a later attempt succeeds.
        QCOMPARE(log.lines().filter("Failed to get TTS after 3 attempts").size(), fails ? 1 : 0);
        QVERIFY(!tts->isRequesting());
        // Text and audio outlive a reply that was played to its end, and are dropped when the last
        // attempt fails.
        QCOMPARE(tts->currentText().has_value(), !fails);
        QCOMPARE(tts->currentAudioBytes().has_value(), !fails);
    }
    void attemptsFollowTheirSchedule_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QList<qint64>>("requestTimes");
        QTest::addColumn<qint64>("endsAt");
        QTest::addColumn<bool>("fails");
        // 429: 5 s, then 2 s; 10 s, then 4 s; 15 s after the last attempt too.
        QTest::newRow("429 three times") << QList<int> { 429 } << QList<qint64> { 0, 7000, 21000 } << qint64(36000)
                                         << true;
        // Waits are 2 s and then 4 s: 0, 2000, 6000. No wait follows the last attempt, so the task
        // ends at 6000, unlike the 429 row, where 15 s more pass.
        QTest::newRow("500 three times") << QList<int> { 500 } << QList<qint64> { 0, 2000, 6000 } << qint64(6000)
                                         << true;
        // The second attempt leaves at 2000 and its audio lasts 1000 ms, so the task ends at 3000.
        QTest::newRow("500, then audio") << QList<int> { 500, 200 } << QList<qint64> { 0, 2000 } << qint64(3000)
                                         << false;
        // The wait depends on the attempt and on its own status. The 429 costs 5 + 2 s, giving
        // 7000; the 404 is the second attempt and costs only the 4 s, giving 11000. Playback then
        // ends at 12000.
        QTest::newRow("429, 404, then audio")
            << QList<int> { 429, 404, 200 } << QList<qint64> { 0, 7000, 11000 } << qint64(12000) << false;
    }

    // The clock seam bounds the whole exchange: a server that never answers costs 15 s.
    void aRequestTimesOutAfter15Seconds()
    {
        int calls = 0;
        // The first request gets a writer that never writes. Later ones are answered normally, so
        // the retry can be seen to recover.
        m_server->on("POST", kRoute, [&](const RecordedRequest&) {
            return calls++ == 0 ? FakeResponse::manual([](ResponseWriter*) {}) : plainMp3();
        });
        LogCapture log;
        Seen seen;
        auto tts = makeService(seen);
        auto done = start(tts->speak(QStringLiteral("Still there?")));
        // drive() cannot be used yet: it would wait for the missing reply and give up. The clock
        // is moved by hand once the request has reached the server.
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(tts->isAwaitingReply());
        // Stops 1 ms short of the limit, so that both sides of the boundary are checked: still
        // waiting at 14,999 and timed out at 15,000.
        m_clock.advance(14'999);
        QVERIFY(tts->isAwaitingReply());
        m_clock.advance(1);
        // The timeout fires in virtual time, but ending the network reply takes real turns of the
        // event loop.
        QVERIFY(QTest::qWaitFor([&] { return !tts->isAwaitingReply(); }, 5000));
        QVERIFY(!log.lines().filter("timed out after 15 s").isEmpty());
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
        // The timeout at 15,000 counts as a failed first attempt, and its 2 s wait puts the retry
        // at 17,000.
        QCOMPARE(m_requestTimes, (QList<qint64> { 0, 17'000 }));
        QVERIFY(tts->currentText().has_value());
    }

    void requestsOfAllInstancesAreSpaced2SecondsApart()
    {
        m_server->on("POST", kRoute, plainMp3());
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(300); };
        Seen seenA, seenB;
        auto a = makeService(seenA);
        auto doneA = start(a->speak(QStringLiteral("First.")));
        QVERIFY(drive([&] { return *doneA; }, { a.get() }));
        QCOMPARE(elapsed(), qint64(300));

        m_clock.advance(200); // 500 ms after the first request
        auto b = makeService(seenB);
        auto doneB = start(b->speak(QStringLiteral("Second.")));
        // The second instance starts at 500 and has to wait 1500 ms, because the spacing is
        // counted from the first instance's request.
        QVERIFY(drive([&] { return *doneB; }, { a.get(), b.get() }));
        QCOMPARE(m_requestTimes, (QList<qint64> { 0, 2000 }));

        // The same instance is spaced too.
        auto doneAgain = start(b->speak(QStringLiteral("Third.")));
        QVERIFY(drive([&] { return *doneAgain; }, { a.get(), b.get() }));
        // Spacing runs from request to request, not from the end of playback: the second reply
        // ends at 2300, and the third request leaves at 4000.
        QCOMPARE(m_requestTimes, (QList<qint64> { 0, 2000, 4000 }));
    }

    void oneInstanceSpeaksAtATime()
    {
        m_server->on("POST", kRoute, plainMp3());
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(10'000); };
        Seen seenA, seenB, seenC;
        auto a = makeService(seenA);
        // lastPlayer() changes as soon as another service is built, so each player is fetched
        // right after its own service.
        FakePlatformAudioPlayer* playerA = m_players->lastPlayer();
        QVERIFY(a->isActiveInstance());
        auto doneA = start(a->speak(QStringLiteral("A long answer.")));
        QVERIFY(drive([&] { return playerA->isPlaying(); }, { a.get() }));

        // A request on another instance stops the one that speaks.
        auto b = makeService(seenB);
        FakePlatformAudioPlayer* playerB = m_players->lastPlayer();
        // Moves no time, but lets work that is already due run. No speak() has been called on the
        // second service yet: building it is enough to silence the first and take over the
        // registration.
        m_clock.advance(0);
        QVERIFY(!playerA->isPlaying());
        QVERIFY(!a->isActiveInstance());
        QVERIFY(b->isActiveInstance());
        // The interrupted speak() must end as well, or its caller would wait forever for audio
        // that has been stopped.
        QVERIFY(*doneA);
        QVERIFY(!a->isRequesting());

        auto doneB = start(b->speak(QStringLiteral("Now me.")));
        QVERIFY(drive([&] { return playerB->isPlaying(); }, { a.get(), b.get() }));
        QVERIFY(b->isActiveInstance());

        // The owner lets a new reply through while the last one plays: the playing audio stops first,
        // and the instance is still the active speaker afterwards.
        b->resetRequestingState();
        // Without the reset just before it, this call would be ignored, because a speak() on the
        // same instance is still in flight.
        auto doneB2 = start(b->speak(QStringLiteral("And again.")));
        QVERIFY(drive([&] { return *doneB; }, { a.get(), b.get() }));
        // A playing player alone would not prove much, since the old audio used the same one. The
        // third request and the settled reply show that it is the new audio that plays.
        QVERIFY(drive([&] { return playerB->isPlaying() && !b->isAwaitingReply() && m_requestTimes.size() == 3; },
            { a.get(), b.get() }));
        QVERIFY(b->isActiveInstance());

        // A third instance's request stops b.
        auto c = makeService(seenC);
        auto doneC = start(c->speak(QStringLiteral("Third voice.")));
        QVERIFY(drive([&] { return *doneB2; }, { a.get(), b.get(), c.get() }));
        QVERIFY(!playerB->isPlaying());
        QVERIFY(drive([&] { return *doneC; }, { a.get(), b.get(), c.get() }));
        // The reply has been played to its end by now, and the registration remains. Finishing
        // does not release it.
        QVERIFY(c->isActiveInstance());
    }

    void answersArePlayedByTheirKind()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, played);
        QFETCH(int, boundaries);
        QFETCH(bool, madeUpTimings);
        QFETCH(int, requests);

        const QByteArray audio = mp3('z');
        Json withoutTimings = Json::object();
        withoutTimings["audio_base64"] = QString::fromLatin1(audio.toBase64());
        withoutTimings["normalized_alignment"] = nullptr;
        Json withoutAudio = Json::object();
        withoutAudio["normalized_alignment"] = alignmentJson({ "Hi", { 0.0, 0.1 }, { 0.1, 0.2 } });

        // The default answer also serves the "mp3" row, which has no branch of its own.
        FakeResponse answer = plainMp3(audio);
        if (kind == "timed")
            answer = timedAnswer(audio, { "Hi", { 0.0, 0.1 }, { 0.1, 0.2 } });
        else if (kind == "no timings")
            answer = FakeResponse::json(withoutTimings);
        else if (kind == "no audio")
            answer = FakeResponse::json(withoutAudio);
        else if (kind == "bad timings")
            answer = timedAnswer(audio, { "Hi", { 0.0 }, { 0.1 } }); // fewer times than characters
        else if (kind == "JSON list")
            answer = FakeResponse::rawJson("[1, 2]");
        m_server->on("POST", kRoute, answer);
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(200); };

        Seen seen;
        auto tts = makeService(seen);
        FakePlatformAudioPlayer* player = m_players->lastPlayer();
        m_clock.advance(200); // primes the player with silence
        // Silence must be the only thing loaded so far. The full list is compared again later, so
        // a stray load in between would show up.
        QCOMPARE(player->loaded(), QList<QByteArray> { EmptyAudioSource::silence() });
        auto done = start(tts->speak(QStringLiteral("Hi")));
        QVERIFY(drive([&] { return *done; }, { tts.get() }));

        QList<QByteArray> expected { EmptyAudioSource::silence() };
        if (!played.isEmpty())
            expected << played;
        QCOMPARE(player->loaded(), expected);
        QCOMPARE(seen.boundaries.size(), boundaries);
        if (boundaries > 0) {
            // The two lists differ only in the second duration, 120 against 100, which tells where
            // the timings came from. The made-up ones last 220 ms against 200 ms of audio and are
            // still expected unchanged: they are not fitted to the audio's length.
            const Alignments made = alignments({ { "H", 0, 100 }, { "i", 100, 120 } });
            const Alignments given = alignments({ { "H", 0, 100 }, { "i", 100, 100 } });
            QCOMPARE(seen.boundaries.first().alignments, madeUpTimings ? made : given);
        }
        // Tells a reply that was accepted at once from one that used up its attempts: 1 request
        // against 3.
        QCOMPARE(m_server->requestCount(), requests);
    }
    void answersArePlayedByTheirKind_data()
    {
        // Must use the same filler as the test body, since the rows compare against the bytes that
        // the body sends.
        const QByteArray audio = mp3('z');
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("played");
        QTest::addColumn<int>("boundaries");
        QTest::addColumn<bool>("madeUpTimings");
        QTest::addColumn<int>("requests");
        QTest::newRow("audio with timings") << QByteArray("timed") << audio << 1 << false << 1;
        // The decoded audio plays, never the JSON text around it.
        QTest::newRow("audio without timings") << QByteArray("no timings") << audio << 1 << true << 1;
        QTest::newRow("plain MP3") << QByteArray("mp3") << audio << 1 << true << 1;
        QTest::newRow("audio with unreadable timings") << QByteArray("bad timings") << audio << 1 << true << 1;
        // Nothing to play: each attempt fails, and nothing reaches the player.
        QTest::newRow("JSON without audio") << QByteArray("no audio") << QByteArray() << 0 << false << 3;
        QTest::newRow("JSON that is no object") << QByteArray("JSON list") << QByteArray() << 0 << false << 3;
    }

    void audioThatDoesNotDecodeFailsTheAttempt()
    {
        // The status is a success, so it is the decoder that rejects these bytes. The failure then
        // counts as a normal attempt, with the usual 2 s before the next.
        m_server->onSequence("POST", kRoute, { FakeResponse::text("<html>busy</html>"), plainMp3() });
        Seen seen;
        auto tts = makeService(seen);
        auto done = start(tts->speak(QStringLiteral("Once more")));
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
        QCOMPARE(m_requestTimes, (QList<qint64> { 0, 2000 }));
        // Only the last load is compared, because the rejected bytes may have been handed to the
        // player before it.
        QCOMPARE(m_players->lastPlayer()->loaded().last(), mp3());
    }

    void timingsAreDecodedAndCalibrated()
    {
        QFETCH(QString, chars);
        QFETCH(QList<double>, starts);
        QFETCH(QList<double>, ends);
        QFETCH(std::optional<qint64>, audioMs);
        QFETCH(Alignments, expected);

        m_server->on("POST", kRoute, timedAnswer(mp3(), { chars, starts, ends }));
        // The duration reported by the player is what the service's timings are measured against.
        // An empty optional stands for a player that reports none.
        m_players->durationFor = [audioMs](const QByteArray&) { return audioMs; };
        Seen seen;
        auto tts = makeService(seen);
        auto done = start(tts->speak(chars));
        // Waits for the event rather than for the end of playback, as the timings are final by
        // then. finish() below ends playback by hand, whatever length the row reports.
        QVERIFY(drive([&] { return !seen.boundaries.isEmpty(); }, { tts.get() }));
        QCOMPARE(seen.boundaries.first().alignments, expected);
        QCOMPARE(tts->alignments(), expected);
        m_players->lastPlayer()->finish();
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
    }
    void timingsAreDecodedAndCalibrated_data()
    {
        QTest::addColumn<QString>("chars");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QList<double>>("ends");
        QTest::addColumn<std::optional<qint64>>("audioMs");
        QTest::addColumn<Alignments>("expected");
        const std::optional<qint64> unknown;
        // Seconds are cut to whole milliseconds, as the double product gives them.
        QTest::newRow("1.005 s is 1004 ms") << "ab" << QList<double> { 0, 1.005 } << QList<double> { 1.005, 2.0 }
                                            << unknown << alignments({ { "a", 0, 1004 }, { "b", 1004, 996 } });
        const QList<double> starts { 0, 0.5, 1.2 };
        const QList<double> ends { 0.5, 1.2, 2.0 };
        const Alignments asGiven = alignments({ { "x", 0, 500 }, { "y", 500, 700 }, { "z", 1200, 800 } });
        // Together the "xyz" rows fix the tolerance at 5 % of the expected 2000 ms: a difference
        // of 99 in either direction leaves the timings alone, and a difference of 100 rescales
        // them.
        QTest::newRow("2099 against 2000 stays") << "xyz" << starts << ends << std::optional<qint64>(2099) << asGiven;
        QTest::newRow("2080 against 2000 stays") << "xyz" << starts << ends << std::optional<qint64>(2080) << asGiven;
        QTest::newRow("1901 against 2000 stays") << "xyz" << starts << ends << std::optional<qint64>(1901) << asGiven;
        // The factor is 2100 / 2000 = 1.05 and applies to starts and durations alike: 500 becomes
        // 525, 700 becomes 735 and 1200 becomes 1260.
        QTest::newRow("2100 against 2000 rescales")
            << "xyz" << starts << ends << std::optional<qint64>(2100)
            << alignments({ { "x", 0, 525 }, { "y", 525, 735 }, { "z", 1260, 840 } });
        QTest::newRow("2200 against 2000 rescales")
            << "xyz" << starts << ends << std::optional<qint64>(2200)
            << alignments({ { "x", 0, 550 }, { "y", 550, 770 }, { "z", 1320, 880 } });
        // Halves round away from zero: 5 × 1.5 = 7.5 → 8.
        QTest::newRow("halves round up") << "pq" << QList<double> { 0, 0.005 } << QList<double> { 0.005, 0.010 }
                                         << std::optional<qint64>(15) << alignments({ { "p", 0, 8 }, { "q", 8, 8 } });
        // With no length to compare against, the timings stay as the service sent them.
        QTest::newRow("no duration reported") << "xyz" << starts << ends << unknown << asGiven;
        // Nothing to scale from when the expected length is 0.
        QTest::newRow("expected 0 is skipped")
            << "xy" << QList<double> { 0, 0 } << QList<double> { 0, 0 } << std::optional<qint64>(1000)
            << alignments({ { "x", 0, 0 }, { "y", 0, 0 } });
    }

    void madeUpTimingsRun100_120_140()
    {
        m_server->on("POST", kRoute, plainMp3());
        Seen seen;
        auto tts = makeService(seen);
        auto done = start(tts->speak(QStringLiteral("Hello")));
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
        QCOMPARE(seen.boundaries.size(), 1);
        // Durations repeat in steps of three by position, whatever the letter, and each start is
        // the sum of those before it: the two l's last 140 and 100, and the last letter starts at
        // 100 + 120 + 140 + 100 = 460.
        QCOMPARE(seen.boundaries.first().alignments,
            alignments(
                { { "H", 0, 100 }, { "e", 100, 120 }, { "l", 220, 140 }, { "l", 360, 100 }, { "o", 460, 120 } }));
        QCOMPARE(seen.boundaries.first().charOffset, 0);
    }

    // Service timings that end up empty are made up after playback, and announced a second time.
    void emptyTimingsAreMadeUpAfterPlayback()
    {
        m_server->on("POST", kRoute, timedAnswer(mp3(), { "", {}, {} }));
        Seen seen;
        auto tts = makeService(seen);
        auto done = start(tts->speak(QStringLiteral("Hey")));
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
        // Exactly one event reaches the owner, and it carries the made-up timings. The empty list
        // from the reply is not announced by itself.
        QCOMPARE(seen.boundaries.size(), 1);
        QCOMPARE(
            seen.boundaries.first().alignments, alignments({ { "H", 0, 100 }, { "e", 100, 120 }, { "y", 220, 140 } }));
    }

    void theBoundaryEventFitsTheMapAndCountsWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QFETCH(QList<int>, map);
        QFETCH(std::optional<qsizetype>, words);

        QList<double> starts, ends;
        // Gives each spoken character 100 ms, without gaps.
        for (int i = 0; i < spoken.size(); ++i) {
            starts << i * 0.1;
            ends << (i + 1) * 0.1;
        }
        m_server->on("POST", kRoute, timedAnswer(mp3(), { spoken, starts, ends }));
        // Matches the end of the last character, so the timings are not rescaled.
        const qint64 lengthMs = spoken.size() * 100;
        m_players->durationFor = [lengthMs](const QByteArray&) { return std::optional<qint64>(lengthMs); };
        Seen seen;
        auto tts = makeService(seen);
        auto done = start(tts->speak(text));
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
        QCOMPARE(seen.boundaries.size(), 1);
        QCOMPARE(seen.boundaries.first().map, map);
        QCOMPARE(seen.boundaries.first().words, words);
        QCOMPARE(seen.boundaries.first().charOffset, 0);
    }
    void theBoundaryEventFitsTheMapAndCountsWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QList<int>>("map");
        QTest::addColumn<std::optional<qsizetype>>("words");
        QTest::newRow("same length") << "Hi you"
                                     << "Hi you" << QList<int> { 0, 1, 2, 3, 4, 5 } << std::optional<qsizetype>(2);
        // The map has one entry per spoken character, so the text's last four positions are left
        // out. Words are counted in what was spoken: two, although the text has three.
        QTest::newRow("longer map is cut")
            << "Hi you all"
            << "Hi you" << QList<int> { 0, 1, 2, 3, 4, 5 } << std::optional<qsizetype>(2);
        // The text ends at index 1, so the four spoken characters beyond it all point there. This
        // keeps each map entry a valid index into the text.
        QTest::newRow("shorter map is padded")
            << "Hi"
            << "Hi you" << QList<int> { 0, 1, 1, 1, 1, 1 } << std::optional<qsizetype>(2);
        const QString phrase = QStringLiteral("Don't stop-me now, 42 times!");
        QList<int> identity(phrase.size());
        std::iota(identity.begin(), identity.end(), 0);
        // An apostrophe or hyphen inside a word does not split it, and digits count: Don't,
        // stop-me, now, 42, times.
        QTest::newRow("contractions and hyphens") << phrase << phrase << identity << std::optional<qsizetype>(5);
        // Without a single word the owner receives no list at all, rather than an empty one.
        QTest::newRow("no letters or digits") << "?! …"
                                              << "?! …" << QList<int> { 0, 1, 2, 3 } << std::optional<qsizetype>();
    }

    void theWordPatternIsValid()
    {
        // An invalid QRegularExpression simply never matches, so a broken pattern would show up
        // only as missing words. This check prints the actual error instead.
        QVERIFY2(TTSService::wordPattern().isValid(), qPrintable(TTSService::wordPattern().errorString()));
    }

    void aSpeakInFlightIgnoresTheNextButTakesItsText()
    {
        // The writer belongs to the server side and may be gone before the test is, so it is held
        // by a pointer that clears itself. It is null until the handler has run.
        QPointer<ResponseWriter> held;
        m_server->on("POST", kRoute, FakeResponse::manual([&](ResponseWriter* w) { held = w; }, 200, "audio/mpeg"));
        LogCapture log;
        Seen seen;
        auto tts = makeService(seen);
        auto first = start(tts->speak(QStringLiteral("The first reply")));
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(tts->isRequesting());

        auto second = start(tts->speak(QStringLiteral("The second reply, which is longer than thirty characters")));
        // The second call ends without suspending, since its flag is already set here. It neither
        // queues nor waits for the first.
        QVERIFY(*second);
        QCOMPARE(
            tts->currentText(), std::optional<QString>("The second reply, which is longer than thirty characters"));
        // Timings of the first text must not be paired with the new one.
        QVERIFY(tts->alignments().isEmpty());
        // The reply's text keeps only its start in the log (a development build).
        QVERIFY(!log.lines().filter("The seco…").isEmpty());
        // Only the first eight characters may be logged, so the part after them must not be found.
        QVERIFY(log.lines().filter("second reply").isEmpty());
        QCOMPARE(m_server->requestCount(), 1);

        // The request can be counted before the handler has handed over its writer, so this waits
        // for the pointer itself.
        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }, 5000));
        held->write(mp3());
        held->finish();
        QVERIFY(drive([&] { return *first; }, { tts.get() }));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void forceStopWhileWaitingForItsTurnSendsNothing()
    {
        Seen seen;
        auto tts = makeService(seen);
        QVERIFY(speakShortReply(*tts));

        auto second = start(tts->speak(QStringLiteral("Two.")));
        // At 600 ms after the first request the second is still waiting for its turn at 2000.
        m_clock.advance(500);
        TaskTest::waitForTask(tts->forceStop());
        QVERIFY(drive([&] { return *second; }, { tts.get() }));
        // Goes well past the moment at which the request would have left, so the unchanged count
        // proves it was cancelled and not merely late.
        m_clock.advance(5000);
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(!tts->currentText());
    }

    // The owner may switch voice off as the timings arrive: the reply is then not played.
    void stoppingFromTheBoundaryCallbackPlaysNothing()
    {
        QFETCH(bool, timed);
        m_server->on("POST", kRoute, timed ? timedAnswer(mp3(), { "No", { 0, 0.1 }, { 0.1, 0.2 } }) : plainMp3());
        // The callback needs the service that is still being constructed, so it goes through a
        // pointer. It is filled in before speak(), the first call that can raise the event.
        TTSService* service = nullptr;
        TTSService tts([&](int, const Alignments&, const QList<int>&,
                           const std::optional<QList<WordAlignment>>&) { service->forceStop(); },
            [](const PlayerState&) {}, [](qint64) {});
        service = &tts;
        auto done = start(tts.speak(QStringLiteral("No")));
        QVERIFY(drive([&] { return *done; }, { &tts }));
        // Priming loads silence without playing it, so the count stays at zero unless the reply
        // itself was started.
        QCOMPARE(m_players->lastPlayer()->playCalls(), 0);
        QVERIFY(!tts.isRequesting());
        QVERIFY(!tts.currentText());
    }
    void stoppingFromTheBoundaryCallbackPlaysNothing_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::newRow("audio with timings") << true;
        QTest::newRow("plain MP3") << false;
    }

    // Two replies handed over while waiting for the 2 s turn: only the newer one is asked for.
    void aNewerSpeakWaitingForItsTurnReplacesTheOlder()
    {
        Seen seen;
        auto tts = makeService(seen);
        QVERIFY(speakShortReply(*tts));

        auto older = start(tts->speak(QStringLiteral("Two.")));
        // Both calls fall in the same waiting period: the older at 100, the newer at 400.
        m_clock.advance(300);
        auto newer = start(tts->speak(QStringLiteral("Three.")));
        // The replaced call has to end as well, although nothing was requested for it.
        QVERIFY(drive([&] { return *older && *newer; }, { tts.get() }));
        // The newer text takes over the existing turn at 2000. It does not start a wait of its
        // own, and no third request follows.
        QCOMPARE(m_requestTimes, (QList<qint64> { 0, 2000 }));
        QCOMPARE(m_server->requests().last().json()["text"].get<QString>(), QString("Three."));
    }

    void goingToTheBackgroundPausesAndReturningResumes()
    {
        QFETCH(bool, clearText);
        QFETCH(bool, resumes);

        m_server->on("POST", kRoute, plainMp3());
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(8000); };
        Seen seen;
        auto tts = makeService(seen);
        FakePlatformAudioPlayer* player = m_players->lastPlayer();
        auto done = start(tts->speak(QStringLiteral("A story")));
        QVERIFY(drive([&] { return player->isPlaying(); }, { tts.get() }));
        // This position must appear in the snapshot and still hold after the return.
        m_clock.advance(1500);

        tts->handleAppLifecycleChange(false);
        QVERIFY(!player->isPlaying());
        // The player pauses at once, but the waiting speak() resumes only when due work is run.
        m_clock.advance(0);
        QVERIFY(*done); // the pause ends the waiting play; the reply is not played again
        QVERIFY(!player->isPlaying());
        QVERIFY(!tts->isRequesting());
        // The snapshot must already be stored at this point, since an app in the background may
        // get no later chance to write it.
        const auto saved = m_env->preferences().value("tts_playback_state");
        QVERIFY(saved.has_value());
        const Json snapshot = WireJson::parse(std::get<QString>(*saved));
        QCOMPARE(snapshot["positionMs"].get<qint64>(), qint64(1500));
        QVERIFY(IsoDateTime::parse(snapshot["timestamp"].get<QString>()).has_value());

        if (clearText)
            tts->clearPersistedState();
        // A volume that playback would not choose, so the checks below can tell whether returning
        // to the foreground touched the player. Resuming sets it back to 1.0; otherwise 0.3 stays.
        TaskTest::waitForTask(tts->player().setVolume(0.3));
        tts->handleAppLifecycleChange(true);
        m_clock.advance(0);
        QCOMPARE(player->isPlaying(), resumes);
        QCOMPARE(player->volume(), resumes ? 1.0 : 0.3);
        // Holds in both rows: resuming continues from the pause instead of starting over.
        QCOMPARE(tts->player().position(), qint64(1500));
    }
    void goingToTheBackgroundPausesAndReturningResumes_data()
    {
        QTest::addColumn<bool>("clearText");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("text kept") << false << true;
        QTest::newRow("text cleared") << true << false;
    }

    // The snapshot holds where playback was and when, never the reply's text or audio. speak()
    // cancels the periodic save; stopping a playing reply for the next one starts it again.
    void thePeriodicSnapshotKeepsPositionAndTimeOnly()
    {
        m_server->on("POST", kRoute, plainMp3());
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(20'000); };
        Seen seen;
        auto tts = makeService(seen);
        FakePlatformAudioPlayer* player = m_players->lastPlayer();
        auto first = start(tts->speak(QStringLiteral("Secret one")));
        QVERIFY(drive([&] { return player->isPlaying(); }, { tts.get() }));
        // A full save interval passes during playback and nothing is stored, because speak()
        // cancelled the timer.
        m_clock.advance(TTSService::kSaveIntervalMs);
        QVERIFY(!m_env->preferences().value("tts_playback_state"));

        // Lets the next speak() through while the first reply plays, so it has to stop that reply,
        // and this is what starts the timer again.
        tts->resetRequestingState();
        auto second = start(tts->speak(QStringLiteral("Secret two")));
        // The player is already playing the first reply, so the finished first task and the second
        // request are needed to know that the new audio has taken over.
        QVERIFY(drive([&] { return *first && player->isPlaying() && m_server->requestCount() == 2; }, { tts.get() }));
        QCOMPARE(tts->currentText(), std::optional<QString>("Secret two"));
        m_clock.advance(TTSService::kSaveIntervalMs);
        const auto saved = m_env->preferences().value("tts_playback_state");
        QVERIFY(saved.has_value());
        const QString text = std::get<QString>(*saved);
        const Json snapshot = WireJson::parse(text);
        // The exact size makes the test fail when a field is added, so what is stored cannot grow
        // unnoticed.
        QCOMPARE(snapshot.size(), std::size_t(2));
        QVERIFY(snapshot.contains("positionMs"));
        QVERIFY(snapshot.contains("timestamp"));
        // Searches the raw string, which also covers text hidden inside one of the two permitted
        // fields.
        QVERIFY(!text.contains("Secret"));

        // A forced stop also removes the stored snapshot, leaving nothing to return to.
        TaskTest::waitForTask(tts->forceStop());
        QVERIFY(!m_env->preferences().value("tts_playback_state"));
        QVERIFY(drive([&] { return *second; }, { tts.get() }));
    }

    void callbacksSeePlayerStatesAndPositions()
    {
        m_server->on("POST", kRoute, plainMp3());
        m_players->durationFor = [](const QByteArray&) { return std::optional<qint64>(1000); };
        Seen seen;
        auto tts = makeService(seen);
        FakePlatformAudioPlayer* player = m_players->lastPlayer();
        // Lets priming finish before speak(), so that the two loads appear one after the other in
        // the list of states.
        m_clock.advance(200);
        auto done = start(tts->speak(QStringLiteral("Yes")));
        QVERIFY(drive([&] { return player->isPlaying(); }, { tts.get() }));
        player->reportPosition(250);
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
        // One position is reported by hand in mid-playback, the other is the end of the audio.
        QCOMPARE(seen.positions, (QList<qint64> { 250, 1000 }));
        // The player counts as playing until the end, so the last state has both playing and
        // completed. Priming never sets playing.
        const QList<PlayerState> expected {
            { false, ProcessingState::loading },
            { false, ProcessingState::ready }, // priming
            { false, ProcessingState::loading },
            { false, ProcessingState::ready }, // the reply
            { true, ProcessingState::ready },
            { true, ProcessingState::completed },
        };
        QCOMPARE(seen.states, expected);
    }

    void stopAnyActiveTTS()
    {
        {
            // The inner scope ends this capture before the next one starts.
            LogCapture log;
            TaskTest::waitForTask(TTSService::stopAnyActiveTTS());
            QVERIFY(!log.lines().filter("No active TTS instance").isEmpty());
        }
        m_server->on("POST", kRoute, plainMp3());
        Seen seen;
        auto tts = makeService(seen);
        FakePlatformAudioPlayer* player = m_players->lastPlayer();
        auto done = start(tts->speak(QStringLiteral("Hm")));
        QVERIFY(drive([&] { return player->isPlaying(); }, { tts.get() }));
        // The registration returns the service itself, so it can be compared by address.
        QCOMPARE(TTSService::activeInstance(), tts.get());

        // A stop that fails still lets go of the registration.
        m_players->stopError = QStringLiteral("device gone");
        LogCapture log;
        TaskTest::waitForTask(TTSService::stopAnyActiveTTS());
        QCOMPARE(TTSService::activeInstance(), nullptr);
        // The player's "device gone" appears in the log as a sentence with a capital and a full
        // stop, so the check covers how the error is worded as well as that it is logged.
        QVERIFY(!log.lines().filter("Device gone.").isEmpty());
        m_players->stopError.clear();
        // The player's error has been cleared, so this stop can succeed and let the waiting
        // speak() end.
        TaskTest::waitForTask(tts->forceStop());
        QVERIFY(drive([&] { return *done; }, { tts.get() }));
    }

    // A new speaker sets the shared session up for spoken playback, then primes its player with
    // a frame of silence, paused, at full volume.
    void constructionSetsUpTheSessionAndPrimesThePlayer()
    {
        auto fakeSession = std::make_unique<FakeAudioSession>();
        // The plain pointer is taken before ownership moves to the registry, and is valid only as
        // long as the registry keeps the plugin.
        FakeAudioSession* session = fakeSession.get();
        // Must come before the service is built, because construction already configures the
        // session.
        PluginRegistry::instance().registerPlugin(std::move(fakeSession));
        Seen seen;
        auto tts = makeService(seen);
        // Construction returns before the session is set up, so the calls have to be waited for.
        // The later wait for the first load has the same reason.
        QVERIFY(QTest::qWaitFor([&] { return session->calls.size() == 2 && m_players->lastPlayer(); }));
        // The order matters: the session is configured before it is activated.
        QCOMPARE(session->calls, (QStringList { "configure", "setActive(true)" }));
        const QVariantMap playback { { "category", "playback" },
            { "categoryOptions", QStringList { "mixWithOthers", "duckOthers", "allowBluetooth", "defaultToSpeaker" } },
            { "mode", "spokenAudio" }, { "contentType", "music" }, { "usage", "media" }, { "focusGain", "gain" } };
        // The whole map is compared, so an added or missing option fails the test.
        QCOMPARE(session->configurations, QList<QVariantMap> { playback });
        FakePlatformAudioPlayer* player = m_players->lastPlayer();
        QVERIFY(QTest::qWaitFor([&] { return !player->loaded().isEmpty(); }));
        QCOMPARE(player->loaded().first(), EmptyAudioSource::silence());
        QVERIFY(!tts->player().playing());
        QCOMPARE(tts->player().volume(), 1.0);
    }

    void disposeReleasesThePlayerAndTheRegistration()
    {
        Seen seen;
        auto tts = makeService(seen);
        QVERIFY(tts->isActiveInstance());
        // Disposal releases both the registration and the platform player, leaving the plugin
        // without players.
        TaskTest::waitForTask(tts->dispose());
        QVERIFY(!tts->isActiveInstance());
        QVERIFY(m_players->players().isEmpty());
    }

    void audioSourcesAnswerByteRanges()
    {
        const QByteArray bytes = "0123456789";
        MyAudioSource source(bytes);
        QCOMPARE(source.id().size(), 36);
        // Two sources over the same bytes still get different ids, so an id names the source and
        // not its content.
        QVERIFY(source.id() != MyAudioSource(bytes).id());
        // The start is included and the end is not: 2 to 5 gives "234". A missing start means 0, a
        // missing end the full length. A failed comparison leaves only this lambda, so the
        // remaining ranges are still tried.
        const auto check
            = [&](std::optional<qint64> start, std::optional<qint64> end, const QByteArray& expected, qint64 offset) {
                  const StreamAudioResponse r = TaskTest::waitForTask(source.request(start, end));
                  QCOMPARE(r.bytes, expected);
                  QCOMPARE(r.offset, offset);
                  QCOMPARE(r.contentLength, expected.size());
                  QCOMPARE(r.sourceLength, 10);
                  QCOMPARE(r.contentType, QString("audio/mpeg"));
                  QVERIFY(r.rangeRequestsSupported);
              };
        check(std::nullopt, std::nullopt, bytes, 0);
        check(3, std::nullopt, "3456789", 3);
        check(std::nullopt, 4, "0123", 0);
        check(2, 5, "234", 2);
        check(8, 50, "89", 8); // cut to the bytes

        EmptyAudioSource empty;
        // The range is ignored: the silent frame is so short that it is returned whole, from
        // offset 0.
        const StreamAudioResponse silence = TaskTest::waitForTask(empty.request(5, 9));
        QCOMPARE(silence.bytes.size(), 32);
        QCOMPARE(silence.bytes.left(3), QByteArray("\xFF\xFB\x90"));
        QCOMPARE(silence.bytes.mid(3), QByteArray(29, '\0'));
        QCOMPARE(silence.sourceLength, 32);
        QCOMPARE(silence.offset, 0);
    }
};

#include "tests/support/test_registration.h"
// The class is defined in a .cpp file and uses Q_OBJECT, so its moc output has to be included
// after the definition.
TALVIO_TEST_GUILESS_MAIN(TestTTSService)
#include "tst_tts_service.moc"
