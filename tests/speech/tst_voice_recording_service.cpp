/*
 * Drives VoiceRecordingService from start to transcription against a fake recorder, a fake HTTP
 * server, an in-memory key store and a virtual clock. Each test gets a new fixture, attaches a
 * Reports object to the service's slots where it needs to observe them, and moves time forward by
 * hand. It then compares the reported errors, texts and states with the requests the server
 * received and the clips left on disk. Time limits are tested one millisecond before they expire
 * and again when they do, while the network and the event loop still run in real time.
 */
#include "app/config/speech_to_text_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/plugin_registry.h"
#include "app/services/transcription_filter.h"
#include "app/services/voice_recording_service.h"
#include "tests/speech/speech_test_fixture.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/multipart_form.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/task_helpers.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QDir>
#include <QTest>

namespace {

// Has to equal the path that SpeechToTextConfig::transcriptionsUrl() appends to the base address,
// or the answers registered for it would not be served.
const QString kPath = QStringLiteral("/openai/v1/audio/transcriptions");

// What the service reported through its slots, in order.
struct Reports {
    QStringList errors;
    QStringList transcriptions;
    // Recording and transcribing changes share one list, so a test can check how the two
    // interleave.
    QStringList states;
    QList<int> durations;

    // The slots capture this object and the service by address. Neither may be moved or go away
    // while the service can still call a slot.
    void attach(VoiceRecordingService& service)
    {
        service.onError = [this](const QString& message) { errors << message; };
        service.onTranscriptionComplete = [this](const QString& text) { transcriptions << text; };
        service.onDurationUpdate = [this](int seconds) { durations << seconds; };
        // The slot carries no value, so the state is read back from the service at the moment of
        // the call. The service must therefore update its flag before it notifies.
        service.onRecordingStateChanged
            = [this, &service] { states << (service.isRecording() ? "recording" : "not recording"); };
        service.onTranscribingStateChanged
            = [this, &service] { states << (service.isTranscribing() ? "transcribing" : "not transcribing"); };
    }
};

// The defaults pass the filter's limits easily, so a row only spells out the values that are meant
// to cause a rejection.
Json voiceRecordingServiceSegment(const QString& text, double avgLogProb = -0.2, double noSpeechProb = 0.01)
{
    return Json { { "id", 0 }, { "text", text }, { "avg_logprob", avgLogProb }, { "no_speech_prob", noSpeechProb } };
}

// Gives the answer a segments list, which switches on the segment filter. Answers built from a
// bare text field skip it, along with its length limits.
Json verbose(const QString& text, const Json& segments)
{
    return Json { { "task", "transcribe" }, { "language", "english" }, { "duration", 3.2 }, { "text", text },
        { "segments", segments } };
}

} // namespace

Q_DECLARE_METATYPE(FakeResponse)

class TestVoiceRecordingService : public QObject {
    Q_OBJECT

    std::unique_ptr<SpeechTestFixture> m_fixture;
    // These pointers are shortcuts into m_fixture and own nothing. They are set again by init and
    // must not be used once cleanup has reset the fixture.
    TestEnvironment* m_env = nullptr;
    VirtualClock* m_clock = nullptr;
    FakeHttpServer* m_server = nullptr;
    FakeAudioRecorder* m_recorder = nullptr;
    TemporaryPathProvider* m_paths = nullptr;

    // Records for seconds of virtual time, then stops; the stop's failure is swallowed.
    void recordClip(VoiceRecordingService& service, int seconds)
    {
        TaskTest::waitForTask(service.startRecording());
        QVERIFY(service.isRecording());
        // The service measures the clip on this clock, so the advance must come between start and
        // stop. The cast makes the multiplication 64-bit.
        m_clock->advance(qint64(seconds) * 1000);
        // The task from stopRecording ends only after the transcription has finished or failed, so
        // callers can check reports, requests and files right after this helper. Failures are
        // judged through the error slot instead.
        try {
            TaskTest::waitForTask(service.stopRecording());
        } catch (const std::exception&) {
        }
    }

    // Lists the plain files in the directory where the service puts its clips; an empty list means
    // that the clip was deleted.
    QStringList clipsLeft() const { return QDir(m_paths->root()).entryList(QDir::Files); }

private slots:
    // Qt Test calls this before every test function and again before each data row, so recorded
    // calls, requests and files do not carry over from one row to the next.
    void init()
    {
        m_fixture = std::make_unique<SpeechTestFixture>();
        QVERIFY(m_fixture->isListening());
        m_env = &m_fixture->env;
        m_clock = &m_fixture->clock;
        m_server = &m_fixture->server;
        m_recorder = m_fixture->recorder;
        m_paths = m_fixture->paths;
    }
    void cleanup() { m_fixture.reset(); }

    void recordingSettingsAreTheServiceTable()
    {
        const RecordConfig config = VoiceRecordingService::recordConfig();
        QCOMPARE(config.encoder, RecordConfig::AudioEncoder::aacLc);
        QCOMPARE(config.bitRate, 128000);
        QCOMPARE(config.sampleRate, 44100);
        QCOMPARE(config.numChannels, 1);
        QVERIFY(config.autoGain && config.echoCancel && config.noiseSuppress);
        QCOMPARE(config.audioInterruption, RecordConfig::AudioInterruptionMode::pause);
    }

    // Both parts are padded to two digits: 75 seconds are one minute and 15 seconds, shown as
    // 01:15. The rows stop at 3599, so nothing here fixes how an hour is shown.
    void durationsShowMinutesAndSeconds()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(VoiceRecordingService::formatDuration(seconds), text);
    }
    void durationsShowMinutesAndSeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0 << "00:00";
        QTest::newRow("seconds") << 7 << "00:07";
        QTest::newRow("a minute and a quarter") << 75 << "01:15";
        QTest::newRow("ten minutes") << 600 << "10:00";
        QTest::newRow("just under an hour") << 3599 << "59:59";
    }

    // The clip goes out exactly as the speech-to-text service expects it, the text comes back
    // through the slots, and the clip is gone afterwards.
    void aClipIsSentAsTheExactMultipartRequest()
    {
        // The blanks around the full text must not reach the slot. The segment's 35 characters are
        // more than half of the full text, so the segment text takes its place.
        m_server->on("POST", kPath,
            FakeResponse::json(verbose(" I would like to talk about my week. ",
                Json::array({ voiceRecordingServiceSegment("I would like to talk about my week.") }))));
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);
        // The 40119 bytes are well above the silence limit for 3 seconds, 30 % of 28500 or 8550
        // bytes. The line in the middle resembles a multipart delimiter and shows that such bytes
        // inside a clip neither end the file part early nor get altered.
        m_recorder->clipBytes = QByteArray(40000, 'a') + QByteArray("\r\n--boundary-like\r\n") + QByteArray(100, 'z');

        TaskTest::waitForTask(service.initialize());
        TaskTest::waitForTask(service.startRecording());
        // Level readings are requested every 100 ms while recording; the interval is back at 0
        // after the stop, which shows that the readings have ended.
        QCOMPARE(m_recorder->amplitudeIntervalMs, 100);
        QVERIFY(m_recorder->path.startsWith(m_paths->root() + "/voice_recording_"));
        QVERIFY(m_recorder->path.endsWith(".m4a"));
        m_clock->advance(3000);
        // The first update comes after a full second with the value 1; no update is sent for 0.
        QCOMPARE(reports.durations, (QList<int> { 1, 2, 3 }));
        TaskTest::waitForTask(service.stopRecording());

        QCOMPARE(reports.transcriptions, QStringList { "I would like to talk about my week." });
        QCOMPARE(reports.errors, QStringList());
        // Recording is reported as over before transcribing begins, so a listener does not see
        // both as active at once.
        QCOMPARE(reports.states, (QStringList { "recording", "not recording", "transcribing", "not transcribing" }));
        QCOMPARE(m_recorder->amplitudeIntervalMs, 0);
        // stopRecording has already returned here, so the deletion must be part of the awaited
        // work and not left for later.
        QCOMPARE(clipsLeft(), QStringList());

        const QList<RecordedRequest> requests = m_server->requestsTo(kPath, "POST");
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& request = requests.first();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer test-key"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("Accept-Charset"), QByteArray("utf-8"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const QList<MultipartPart> parts = parseMultipartForm(request);
        QCOMPARE(parts.size(), 6);
        // A list and not a map, because the order of the fields is compared too. The prompt shown
        // is the default one, as no custom prompt was set.
        const QList<QPair<QByteArray, QByteArray>> fields = {
            { "model", "whisper-large-v3-turbo" },
            { "response_format", "verbose_json" },
            { "language", "en" },
            { "temperature", "0.0" },
            { "prompt", "Talvio" },
        };
        QCOMPARE(formFields(parts.mid(0, 5)), fields);
        QCOMPARE(parts[5].name, QByteArray("file"));
        // The uploaded name is fixed and does not reveal the local voice_recording_ file name.
        QCOMPARE(parts[5].fileName, QByteArray("audio.m4a"));
        QCOMPARE(parts[5].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(parts[5].body, m_recorder->clipBytes);
    }

    // Expected size is 9500 bytes a second; below 30 % of it the clip counts as silent: it is
    // reported, never sent, and deleted like any other clip (no debug copy stays behind).
    void silentClipsAreReportedAndDeleted()
    {
        QFETCH(int, seconds);
        QFETCH(int, bytes);
        QFETCH(bool, silent);
        // The answer has no segments, so the segment filter cannot add an error of its own to the
        // rows that are sent.
        m_server->on("POST", kPath, FakeResponse::json({ { "text", "Something worth hearing." } }));
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);
        m_recorder->clipBytes = QByteArray(bytes, 'x');

        recordClip(service, seconds);

        // A silent clip must be stopped before the upload: one error and no request. A clip that
        // passes makes exactly one request and no error.
        QCOMPARE(m_server->requestsTo(kPath).size(), silent ? 0 : 1);
        QCOMPARE(reports.errors, silent ? QStringList { VoiceRecordingService::kSilentRecording } : QStringList());
        QCOMPARE(clipsLeft(), QStringList());
    }
    void silentClipsAreReportedAndDeleted_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("silent");
        // Four seconds should give 4 x 9500 = 38000 bytes, and 30 % of that is 11400. 10000 bytes
        // are a ratio of 0.26 and count as silent.
        QTest::newRow("4 s of 10000 bytes (0.26)") << 4 << 10000 << true;
        QTest::newRow("4 s of 11399 bytes") << 4 << 11399 << true;
        // The comparison is strict: 11400 bytes sit exactly on the limit and are sent, while 11399
        // are not.
        QTest::newRow("4 s of 11400 bytes (0.3)") << 4 << 11400 << false;
        // With 0 whole seconds the expected size is 0 and no ratio can be formed, so even 10 bytes
        // are sent.
        QTest::newRow("under a second always passes") << 0 << 10 << false;
    }

    // What the service makes of each kind of answer: the errors in order and the text, if any.
    void answersAreFilteredAndCleaned()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, transcriptions);
        m_server->on("POST", kPath, response);
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);

        // These rows use the fake recorder's own clip. It must hold at least 8550 bytes, 30 % of 3
        // x 9500, or the silence check would report its error before the server is asked.
        recordClip(service, 3);

        // Each error begins with the expected text (a parser's own words may follow).
        QCOMPARE(reports.errors.size(), errors.size());
        // The sizes were compared first, and QCOMPARE leaves the function on a mismatch, so the
        // index stays valid in both lists.
        for (int i = 0; i < errors.size(); ++i)
            QVERIFY2(reports.errors[i].startsWith(errors[i]), qPrintable(reports.errors[i]));
        QCOMPARE(reports.transcriptions, transcriptions);
        QVERIFY(!service.isTranscribing());
        // Holds for the error rows as well: whichever way the answer is handled, the transcribing
        // state must be ended and announced.
        QCOMPARE(reports.states.last(), QString("not transcribing"));
        QCOMPARE(clipsLeft(), QStringList());
    }
    void answersAreFilteredAndCleaned_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("transcriptions");
        // A phantom phrase produces two errors in this order, first the phantom message and then
        // the one for having no transcription. A rejection by the segment filter produces only its
        // own.
        const QString phantom = TranscriptionFilter::kPhantom;
        const QString none = VoiceRecordingService::kNoTranscription;

        QTest::newRow("every segment without speech")
            << FakeResponse::json(verbose("Hello there my friend",
                   Json::array({ voiceRecordingServiceSegment("Hello there", -0.2, 0.9),
                       voiceRecordingServiceSegment("my friend", -0.3, 0.9) })))
            << QStringList { TranscriptionFilter::kPoorQuality } << QStringList();
        QTest::newRow("thank you.") << FakeResponse::json({ { "text", "Thank you." } }) << QStringList { phantom, none }
                                    << QStringList();
        QTest::newRow("THANK YOU, in capitals")
            << FakeResponse::json({ { "text", " THANK YOU " } }) << QStringList { phantom, none } << QStringList();
        QTest::newRow("thanks and the name")
            << FakeResponse::json({ { "text", "Thanks Talvio" } }) << QStringList { phantom, none } << QStringList();
        // This row and the next send the same two letters. Without segments "Hi" is accepted; with
        // a good segment it falls under the ten-character minimum.
        QTest::newRow("no segments: no length limits")
            << FakeResponse::json({ { "text", "Hi" } }) << QStringList() << QStringList { "Hi" };
        QTest::newRow("good segments but too short")
            << FakeResponse::json(verbose("Hi", Json::array({ voiceRecordingServiceSegment("Hi", -0.1) })))
            << QStringList { TranscriptionFilter::kTooShort } << QStringList();
        // Blanks are trimmed away, and the empty text that remains counts as a phantom phrase.
        QTest::newRow("empty text") << FakeResponse::json({ { "text", "   " } }) << QStringList { phantom, none }
                                    << QStringList();
        // A missing text field is handled like an empty one and is not reported as a format error.
        QTest::newRow("no text at all") << FakeResponse::json({ { "x_groq", { { "id", "req_1" } } } })
                                        << QStringList { phantom, none } << QStringList();
        // Without segments the text is still repaired: the garbled apostrophe, the double blank,
        // the long dash and the ellipsis are all mended in one answer.
        QTest::newRow("text decoded in the wrong character set")
            << FakeResponse::json({ { "text", "It\u00e2\u20ac\u2122s  fine \u2014 really\u2026" } }) << QStringList()
            << QStringList { "It's fine - really..." };
        // The message quotes the status and the raw response body; the JSON inside is not
        // unpacked.
        QTest::newRow("401") << FakeResponse::rawJson(R"({"error":{"message":"Invalid API Key"}})", 401)
                             << QStringList { "Transcription error: Exception: Transcription failed: 401 - "
                                              R"({"error":{"message":"Invalid API Key"}})" }
                             << QStringList();
        // The service must try to parse this body, as it comes without an error status. Only the
        // start of the message is fixed, because the parser's wording follows it.
        QTest::newRow("not JSON") << FakeResponse::text("<html>Bad gateway</html>")
                                  << QStringList { "Transcription error: FormatException: " } << QStringList();
    }

    // Start and stop failures reach the user, leave the service idle and are raised again.
    void startAndStopFailuresLeaveTheServiceIdle()
    {
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);

        // The message is taken from the platform's exception and a full stop is added, while the
        // exception itself still reaches the caller.
        m_recorder->startError = "The device is busy";
        QVERIFY_THROWS_EXCEPTION(PlatformException, TaskTest::waitForTask(service.startRecording()));
        QVERIFY(!service.isRecording());
        QCOMPARE(reports.errors, QStringList { "Failed to start recording: The device is busy." });

        // The same service is used again on purpose: a failed start must not block the next one.
        m_recorder->startError.clear();
        m_recorder->writeNothing = true;
        // Cleared so that the later comparison sees only the error from the stop.
        reports.errors.clear();
        TaskTest::waitForTask(service.startRecording());
        QVERIFY_THROWS_EXCEPTION(std::exception, TaskTest::waitForTask(service.stopRecording()));
        QVERIFY(!service.isRecording());
        QCOMPARE(reports.errors,
            QStringList { "Failed to stop recording: Exception: Recording failed - no audio file created" });
        QCOMPARE(m_server->requestCount(), 0);
    }

    // A recorder that never starts is given 10 s; then it is cancelled so no file stays behind.
    void aStartThatHangsTimesOutAfterTenSeconds()
    {
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);
        m_recorder->hangOnStart = true;
        bool failed = false;
        // The coroutine runs up to its first suspension at once and goes on after the task object
        // is dropped. Waiting for it here would block, since nobody would move the clock. Service
        // and flag are passed as parameters and not captured, because the temporary lambda is gone
        // by the time the coroutine resumes.
        [](VoiceRecordingService& s, bool& failed) -> QCoro::Task<> {
            try {
                co_await s.startRecording();
            } catch (const std::exception&) {
                failed = true;
            }
        }(service, failed);

        // One millisecond short of the limit: nothing may have failed or been reported yet. The
        // next advance makes it exactly 10000 ms.
        m_clock->advance(9999);
        QVERIFY(!failed);
        QVERIFY(reports.errors.isEmpty());
        m_clock->advance(1);
        // The clock has fired the timeout, but the coroutine may need the real event loop to
        // resume, so this waits for up to 2 seconds of real time.
        QVERIFY(QTest::qWaitFor([&] { return failed; }, 2000));
        QCOMPARE(reports.errors,
            QStringList {
                QStringLiteral("Failed to start recording: Exception: ") + VoiceRecordingService::kStartTimedOut });
        QVERIFY(!service.isRecording());
        // The cancel is waited for separately, as it may reach the recorder after the error has
        // been reported.
        QVERIFY(QTest::qWaitFor([&] { return m_recorder->calls.contains("cancel"); }, 2000));
        QCOMPARE(clipsLeft(), QStringList());
    }

    void aSilentServiceGivesUpAfter25Seconds()
    {
        // The handler gets the writer but never uses it, so the request arrives and stays
        // unanswered.
        m_server->on("POST", kPath, FakeResponse::manual([](ResponseWriter*) {}, 200, "application/json"));
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);
        TaskTest::waitForTask(service.startRecording());
        m_clock->advance(2000);
        bool stopped = false;
        // Started without waiting, because stopRecording cannot finish until the clock below
        // reaches the timeout.
        [](VoiceRecordingService& s, bool& stopped) -> QCoro::Task<> {
            co_await s.stopRecording();
            stopped = true;
        }(service, stopped);
        // The request has to arrive before the clock moves, or part of the 25 seconds could pass
        // before the service has begun to wait for an answer.
        QVERIFY(m_server->waitForRequests(1));
        m_clock->advance(24999);
        QVERIFY(service.isTranscribing());
        m_clock->advance(1);
        QVERIFY(QTest::qWaitFor([&] { return stopped; }, 2000));
        QCOMPARE(reports.errors, QStringList { "Transcription error: Exception: Transcription request timed out" });
        QVERIFY(!service.isTranscribing());
        QCOMPARE(clipsLeft(), QStringList());
    }

    // The key comes from the secure store, else from the run's configuration (then kept in the
    // store); it is never logged; without one nothing is sent.
    void theApiKeyIsRunTimeConfiguration()
    {
        m_server->on("POST", kPath, FakeResponse::json({ { "text", "A sentence that is long enough." } }));
        // A stored key wins over the environment variable, so the store must be empty for the
        // variable to be used.
        m_env->secureStore().values.clear();
        qputenv("TALVIO_GROQ_API_KEY", "env-secret-key");
        // Created before the first service, so the lines logged while a key is read and stored are
        // captured too.
        LogCapture logs;
        {
            VoiceRecordingService service;
            TaskTest::waitForTask(service.initialize());
            recordClip(service, 2);
        }
        QCOMPARE(m_env->secureStore().values.value("groq_api_key"), QString("env-secret-key"));
        QCOMPARE(m_server->requests().last().header("Authorization"), QByteArray("Bearer env-secret-key"));

        // The variable is still set, so store and environment now disagree and the next request
        // shows which one wins. This service is not initialized first, so the key must also be
        // found on demand.
        m_env->secureStore().values.insert("groq_api_key", "stored-secret-key");
        {
            VoiceRecordingService service;
            recordClip(service, 2);
        }
        QCOMPARE(m_server->requests().last().header("Authorization"), QByteArray("Bearer stored-secret-key"));
        // Both test keys share this ending, so one search covers them.
        for (const QString& line : logs.lines())
            QVERIFY2(!line.contains("secret-key"), qPrintable(line));

        // Both sources have to go, because the first run copied the key from the environment into
        // the store.
        m_env->secureStore().values.clear();
        qunsetenv("TALVIO_GROQ_API_KEY");
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);
        recordClip(service, 2);
        // The two requests are those of the earlier services; the recording without a key added
        // none.
        QCOMPARE(m_server->requestCount(), 2);
        QCOMPARE(reports.errors.size(), 1);
        QVERIFY(reports.errors.first().startsWith(
            "Transcription error: Exception: Speech-to-text API key not available. Set TALVIO_GROQ_API_KEY"));
    }

    // The key would travel in the clear to any other plain-HTTP host: such an address is refused.
    void aPlainHttpServiceAddressIsRefused()
    {
        qputenv(SpeechToTextConfig::kBaseUrlVariable, "http://stt.example.com");
        // Refusal shows as an empty URL, not as an exception.
        QVERIFY(SpeechToTextConfig::transcriptionsUrl().isEmpty());
        // The slash at the end of the base address must not lead to a double slash in the result.
        qputenv(SpeechToTextConfig::kBaseUrlVariable, "https://stt.example.com/");
        QCOMPARE(
            SpeechToTextConfig::transcriptionsUrl(), QUrl("https://stt.example.com/openai/v1/audio/transcriptions"));
        // The loopback address is the exception to the plain-HTTP rule, since such traffic stays
        // on the machine. The port must be kept.
        qputenv(SpeechToTextConfig::kBaseUrlVariable, "http://127.0.0.1:8787");
        QCOMPARE(SpeechToTextConfig::transcriptionsUrl(), QUrl("http://127.0.0.1:8787/openai/v1/audio/transcriptions"));
    }

    // Events tell what happened, never what was said or where the clip was.
    void analyticsCarryNeitherTextNorPaths()
    {
        auto sdk = std::make_unique<RecordingAnalytics>();
        // The registry takes over ownership in the next step, so a plain pointer is kept to read
        // the events later.
        RecordingAnalytics* analytics = sdk.get();
        PluginRegistry::instance().registerPlugin(std::move(sdk));
        TaskTest::waitForTask(MixpanelAnalyticsService::instance().initialize());
        // Drops whatever the analytics start-up recorded, so that the list of names below begins
        // with the voice events.
        analytics->events.clear();
        m_server->on("POST", kPath, FakeResponse::json({ { "text", "My private thoughts about work." } }));
        VoiceRecordingService service;
        TaskTest::waitForTask(service.initialize());
        service.updateCustomPrompt("Previous text: my diary. Continue transcribing:");
        recordClip(service, 2);

        QStringList names;
        for (const auto& [name, properties] : analytics->events) {
            names << name;
            for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
                // The answer contains the word "private", which serves as a marker for leaked
                // speech; the root directory does the same for the clip's location.
                const QString value = it.value().toString();
                QVERIFY2(
                    !value.contains("private") && !value.contains(m_paths->root()), qPrintable(name + ": " + it.key()));
                QVERIFY(it.key() != "file_path" && it.key() != "transcription_text");
            }
        }
        // Compares the order and the number of events too. The attempt is therefore at index 5,
        // which the check of the custom prompt relies on.
        QCOMPARE(names,
            (QStringList { "Voice Init Attempted", "Voice Permission Checked", "Voice Recording Start Attempt",
                "Voice Recording Started", "Voice Recording Stopped", "Voice Transcription Attempt",
                "Voice Transcription Success" }));
        const QVariantMap success = analytics->events.last().properties;
        // "My private thoughts about work." has 31 characters: the length may be sent, the text
        // may not.
        QCOMPARE(success.value("transcription_length_chars").toInt(), 31);
        QCOMPARE(analytics->events[5].properties.value("has_custom_prompt").toBool(), true);
    }

    void aSecondStartIsIgnoredAndAnIdleStopOnlyLogs()
    {
        m_server->on("POST", kPath, FakeResponse::json({ { "text", "Long enough to be kept." } }));
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);
        // A stop without a recording must return normally and leave the recorder untouched.
        TaskTest::waitForTask(service.stopRecording());
        QVERIFY(m_recorder->calls.isEmpty());
        TaskTest::waitForTask(service.startRecording());
        TaskTest::waitForTask(service.startRecording());
        // The second start must neither reach the recorder nor announce the recording state again.
        QCOMPARE(m_recorder->calls.count("start"), 1);
        QCOMPARE(reports.states, QStringList { "recording" });
    }

    // dispose ends the ticks and the level readings but leaves the recorder usable.
    void disposeStopsTheTicksAndKeepsTheRecorder()
    {
        m_server->on("POST", kPath, FakeResponse::json({ { "text", "Long enough to be kept." } }));
        VoiceRecordingService service;
        Reports reports;
        reports.attach(service);
        LogCapture logs;
        TaskTest::waitForTask(service.startRecording());
        // Thirty very low readings in a row must give a single warning, not one for each reading.
        for (int i = 0; i < 30; ++i)
            m_recorder->sendAmplitude(-62.0);
        QCOMPARE(logs.lines().filter("microphone seems silent").size(), 1);
        m_clock->advance(2000);
        service.dispose();
        // Three more seconds pass after dispose, and the durations must still end at 2.
        m_clock->advance(3000);
        QCOMPARE(reports.durations, (QList<int> { 1, 2 }));
        QCOMPARE(m_recorder->amplitudeIntervalMs, 0);
        // A recording that was running at dispose can still be stopped, and its text still arrives
        // through the slot.
        TaskTest::waitForTask(service.stopRecording());
        QCOMPARE(reports.transcriptions, QStringList { "Long enough to be kept." });
    }

    void customPromptsKeepTheirFirst700Characters()
    {
        VoiceRecordingService service;
        // The closing b shows which end is cut: the input has 702 characters, and keeping the last
        // 700 would give 699 times a and then b.
        service.updateCustomPrompt(QString(701, 'a') + "b");
        QCOMPARE(service.customPrompt(), QString(700, 'a'));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestVoiceRecordingService)
#include "tst_voice_recording_service.moc"
