#include "app/config/speech_to_text_config.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/voice_activity_frame_source.h"
#include "app/services/continuous_microphone_service.h"
#include "app/services/whisper_transcription_service.h"
#include "tests/speech/speech_test_fixture.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/multipart_form.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QTest>
#include <QtEndian>

namespace {

const QString kWhisperTranscriptionServicePath = QStringLiteral("/openai/v1/audio/transcriptions");

// Frames come from the test instead of a microphone.
class FakeFrameSource final : public VoiceActivityFrameSource {
public:
    FakeFrameSource()
        : VoiceActivityFrameSource(QString::fromLatin1(kChannel))
    {
    }
    bool failStart = false;
    int frameLength = 0;
    int sampleRate = 0;
    int stops = 0;

    QCoro::Task<> start(int length, int rate) override
    {
        if (failStart)
            throw PlatformException(QStringLiteral("unavailable"), QStringLiteral("No microphone"));
        frameLength = length;
        sampleRate = rate;
        m_running = true;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        m_running = false;
        co_return;
    }
    bool isRunning() const override { return m_running; }
    void send(const QList<qint16>& frame) { emit frameReceived(frame); }

private:
    bool m_running = false;
};

QList<qint16> frameOf(qint16 value)
{
    return QList<qint16>(480, value);
}

// Mean energy 514: just above the threshold, so one silent frame in the history of 30 already
// brings the mean below it and the quiet count starts at once.
QList<qint16> softFrame()
{
    QList<qint16> frame;
    for (int i = 0; i < 480; ++i)
        frame << qint16(i % 3 == 0 ? 22 : 23);
    return frame;
}

const QList<qint16> kLoud = frameOf(1000);
const QList<qint16> kSilent = frameOf(0);

// The number of samples in the WAV file a request carries.
qsizetype samplesSent(const RecordedRequest& request)
{
    for (const MultipartPart& part : parseMultipartForm(request))
        if (part.name == "file")
            return (part.body.size() - 44) / 2;
    return -1;
}

} // namespace

class TestWhisperTranscriptionService : public QObject {
    Q_OBJECT

    std::unique_ptr<SpeechTestFixture> m_fixture;
    VirtualClock* m_clock = nullptr;
    FakeHttpServer* m_server = nullptr;
    FakeFrameSource* m_source = nullptr;

    // Sends count frames, 30 ms apart on the clock, as the microphone would.
    void feed(const QList<qint16>& frame, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_source->send(frame);
            m_clock->advance(30);
        }
    }

    QList<RecordedRequest> requests() const { return m_server->requestsTo(kWhisperTranscriptionServicePath, "POST"); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<SpeechTestFixture>();
        QVERIFY(m_fixture->isListening());
        m_clock = &m_fixture->clock;
        m_server = &m_fixture->server;
        // Live transcription takes its key from the run's configuration only.
        qputenv("TALVIO_GROQ_API_KEY", "live-key");
        auto source = std::make_unique<FakeFrameSource>();
        m_source = source.get();
        PluginRegistry::instance().registerPlugin(std::move(source));
    }
    void cleanup() { m_fixture.reset(); }

    // Creating live transcription creates the app's continuous microphone service with it.
    void creationCreatesTheMicrophoneService()
    {
        QVERIFY(!ContinuousMicrophoneService::exists());
        WhisperTranscriptionService::instance();
        QVERIFY(ContinuousMicrophoneService::exists());
    }

    void wavHeaderIsLittleEndianPcm()
    {
        const QByteArray wav = WhisperTranscriptionService::createWavFromPcm({ 1, -1, 32767, -32768 });
        const QByteArray expected = QByteArray::fromHex("52494646" // RIFF
                                                        "2c000000" // 36 + 8
                                                        "57415645" // WAVE
                                                        "666d7420" // "fmt "
                                                        "10000000" // 16
                                                        "0100" // PCM
                                                        "0100" // mono
                                                        "803e0000" // 16000 Hz
                                                        "007d0000" // 32000 bytes a second
                                                        "0200" // block align
                                                        "1000" // 16 bits
                                                        "64617461" // data
                                                        "08000000" // 8 bytes
                                                        "0100ffffff7f0080");
        QCOMPARE(wav.toHex(), expected.toHex());
    }

    // Capture starts the source at 480 samples and 16 kHz; a stretch that ends after 80 quiet
    // frames is sent exactly as the service expects.
    void theEightiethQuietFrameEndsAStretch()
    {
        m_server->on(
            "POST", kWhisperTranscriptionServicePath, FakeResponse::json({ { "text", " I had a long day. " } }));
        WhisperTranscriptionService service;
        QList<TranscriptionSegment> segments;
        service.onTranscriptionSegment = [&](const TranscriptionSegment& s) { segments << s; };
        TaskTest::waitForTask(service.startDirectCapture());
        QVERIFY(service.isCapturing());
        QCOMPARE(m_source->frameLength, 480);
        QCOMPARE(m_source->sampleRate, 16000);

        feed(softFrame(), 40);
        QVERIFY(service.isSpeaking());
        feed(kSilent, 79);
        QVERIFY(service.isSpeaking());
        QCOMPARE(m_server->requestCount(), 0);
        const qint64 sentAt = m_clock->nowMs();
        feed(kSilent, 1);
        QVERIFY(!service.isSpeaking());
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(QTest::qWaitFor([&] { return !segments.isEmpty(); }));

        const RecordedRequest request = requests().first();
        QCOMPARE(samplesSent(request), qsizetype(119 * 480)); // the speech and 79 quiet frames
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer live-key"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const QList<MultipartPart> parts = parseMultipartForm(request);
        QCOMPARE(parts.size(), 6);
        const QList<QPair<QByteArray, QByteArray>> fields = {
            { "model", "whisper-large-v3-turbo" },
            { "response_format", "json" },
            { "language", "en" },
            { "temperature", "0.0" },
            { "prompt", "You are Talvio, an AI Therapist. My name is ." },
        };
        QCOMPARE(formFields(parts.mid(0, 5)), fields);
        QCOMPARE(parts[5].name, QByteArray("file"));
        QCOMPARE(parts[5].fileName, "audio_" + QByteArray::number(sentAt) + ".wav");
        QCOMPARE(parts[5].contentType, QByteArray("audio/wav"));
        QVERIFY(parts[5].body.startsWith("RIFF"));

        QCOMPARE(segments.size(), 1);
        QCOMPARE(segments[0].index, 0);
        QCOMPARE(segments[0].refinedText, std::optional<QString>("I had a long day."));
        QCOMPARE(segments[0].nativeText, QString());
        QVERIFY(segments[0].processed);
        QCOMPARE(segments[0].end - segments[0].start, 119 * 480 / 16000.0);
    }

    // Speech again after 79 quiet frames keeps the stretch open: one request, holding it all.
    void speechBeforeTheEightiethQuietFrameContinuesTheStretch()
    {
        m_server->on("POST", kWhisperTranscriptionServicePath,
            FakeResponse::json({ { "text", "One long stretch of talking." } }));
        WhisperTranscriptionService service;
        TaskTest::waitForTask(service.startDirectCapture());
        feed(softFrame(), 40);
        feed(kSilent, 79);
        feed(kLoud, 1);
        // The loud frame holds the mean above the threshold for 29 frames, then 80 quiet ones end it.
        feed(kSilent, 108);
        QCOMPARE(m_server->requestCount(), 0);
        feed(kSilent, 1);
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(samplesSent(requests().first()), qsizetype((40 + 79 + 1 + 108) * 480));
    }

    // A stretch under 0.5 s is dropped without a request; the capture ends empty.
    void aStretchOfFourTenthsOfASecondIsDropped()
    {
        m_server->on(
            "POST", kWhisperTranscriptionServicePath, FakeResponse::json({ { "text", "Should never be asked." } }));
        WhisperTranscriptionService service;
        QStringList finals;
        service.onFinalTranscription = [&](const QString& text) { finals << text; };
        TaskTest::waitForTask(service.startDirectCapture());
        feed(softFrame(), 13); // 6240 samples, 0.39 s
        QCOMPARE(service.bufferedSamples(), qsizetype(6240));
        QCOMPARE(TaskTest::waitForTask(service.stopRecording()), QString());
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(finals, QStringList { QString() });
        QVERIFY(!service.isCapturing());
        QCOMPARE(m_source->stops, 1);
    }

    // 30 s of speech is sent at once; what is said while that request runs is kept and sent next.
    void speechWhileTranscribingIsBufferedNotLost()
    {
        QPointer<ResponseWriter> held;
        m_server->onSequence("POST", kWhisperTranscriptionServicePath,
            { FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"),
                FakeResponse::json({ { "text", "and this came after." } }) });
        WhisperTranscriptionService service;
        QStringList texts;
        service.onTranscriptionSegment = [&](const TranscriptionSegment& s) { texts << *s.refinedText; };
        TaskTest::waitForTask(service.startDirectCapture());

        feed(kLoud, 999);
        QCOMPARE(m_server->requestCount(), 0);
        feed(kLoud, 1); // 30 s
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(samplesSent(requests().first()), qsizetype(480000));
        QVERIFY(service.isTranscribing());

        feed(kLoud, 100); // still talking while the first half is transcribed
        feed(kSilent, 29 + 80); // then silence ends the speech
        QCOMPARE(service.bufferedSamples(), qsizetype((100 + 108) * 480));
        QCOMPARE(m_server->requestCount(), 1); // waits for the request under way

        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }));
        held->write(R"({"text":"This was the first half"})");
        held->finish();
        QVERIFY(m_server->waitForRequests(2));
        QCOMPARE(samplesSent(requests()[1]), qsizetype((100 + 108) * 480));
        QVERIFY(QTest::qWaitFor([&] { return texts.size() == 2; }));
        QCOMPARE(texts, (QStringList { "This was the first half", "and this came after." }));
        QCOMPARE(
            TaskTest::waitForTask(service.stopRecording()), QString("This was the first half and this came after."));
    }

    // Stopping waits for the stretch under way and sends the final one: both are in the text.
    void theFinalStretchAndOneUnderWayAreInTheCompleteText()
    {
        QPointer<ResponseWriter> held;
        m_server->onSequence("POST", kWhisperTranscriptionServicePath,
            { FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"),
                FakeResponse::json({ { "text", "Then I went home." } }) });
        WhisperTranscriptionService service;
        QStringList finals;
        int segmentCalls = 0;
        service.onFinalTranscription = [&](const QString& text) { finals << text; };
        service.onTranscriptionSegment = [&](const TranscriptionSegment&) { ++segmentCalls; };
        TaskTest::waitForTask(service.startDirectCapture());
        feed(softFrame(), 40);
        feed(kSilent, 80);
        QVERIFY(m_server->waitForRequests(1));
        feed(kLoud, 50); // the final stretch, still speaking when the user stops

        bool stopped = false;
        QString complete;
        [](WhisperTranscriptionService& s, QString& out, bool& done) -> QCoro::Task<> {
            out = co_await s.stopRecording();
            done = true;
        }(service, complete, stopped);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!stopped);
        QCOMPARE(m_server->requestCount(), 1);

        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }));
        held->write(R"({"text":"I worked late today."})");
        held->finish();
        QVERIFY(QTest::qWaitFor([&] { return stopped; }));
        QCOMPARE(samplesSent(requests()[1]), qsizetype(50 * 480));
        QCOMPARE(complete, QString("I worked late today. Then I went home."));
        QCOMPARE(finals, QStringList { complete });
        QCOMPARE(segmentCalls, 2);
    }

    // A failed request loses only its own stretch.
    void aFailedRequestLosesOnlyItsStretch()
    {
        m_server->onSequence("POST", kWhisperTranscriptionServicePath,
            { FakeResponse::rawJson(R"({"error":"overloaded"})", 503),
                FakeResponse::json({ { "text", "The second try worked." } }) });
        WhisperTranscriptionService service;
        TaskTest::waitForTask(service.startDirectCapture());
        feed(softFrame(), 40);
        feed(kSilent, 80);
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(QTest::qWaitFor([&] { return !service.isTranscribing(); }));
        QVERIFY(service.isCapturing());
        feed(softFrame(), 40);
        feed(kSilent, 80);
        QVERIFY(m_server->waitForRequests(2));
        QCOMPARE(TaskTest::waitForTask(service.stopRecording()), QString("The second try worked."));
    }

    // forceStop drops everything: a late answer makes no segment and no callback runs.
    void forceStopDropsEverything()
    {
        QPointer<ResponseWriter> held;
        m_server->on("POST", kWhisperTranscriptionServicePath,
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        WhisperTranscriptionService service;
        int callbacks = 0;
        service.onTranscriptionSegment = [&](const TranscriptionSegment&) { ++callbacks; };
        service.onFinalTranscription = [&](const QString&) { ++callbacks; };
        TaskTest::waitForTask(service.startDirectCapture());
        feed(softFrame(), 40);
        feed(kSilent, 80);
        QVERIFY(m_server->waitForRequests(1));
        feed(kLoud, 20);

        LogCapture logs;
        TaskTest::waitForTask(service.forceStop());
        QVERIFY(!service.isCapturing());
        QVERIFY(!service.isTranscribing());
        QCOMPARE(service.bufferedSamples(), qsizetype(0));
        QCOMPARE(m_source->stops, 1);
        QVERIFY(QTest::qWaitFor([&] { return !held.isNull(); }));
        held->write(R"({"text":"Too late to matter."})");
        held->finish();
        QVERIFY(QTest::qWaitFor([&] { return !logs.lines().filter("Dropped the answer").isEmpty(); }));
        QCOMPARE(callbacks, 0);
        QVERIFY(service.segments().isEmpty());
        QCOMPARE(TaskTest::waitForTask(service.stopRecording()), QString());
    }

    // Without a frame source (as on this desktop) or when it cannot start, nothing is captured.
    void withoutAFrameSourceTheServiceStaysIdle()
    {
        m_source->failStart = true;
        WhisperTranscriptionService service;
        TaskTest::waitForTask(service.startDirectCapture());
        QVERIFY(!service.isCapturing());
        QCOMPARE(TaskTest::waitForTask(service.stopRecording()), QString());

        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(VoiceActivityFrameSource::kChannel));
        WhisperTranscriptionService other;
        TaskTest::waitForTask(other.startDirectCapture());
        QVERIFY(!other.isCapturing());
        QCOMPARE(TaskTest::waitForTask(other.stopRecording()), QString());
    }

    void segmentsAreAssembled()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, starts);
        QFETCH(QString, complete);
        QList<TranscriptionSegment> segments;
        for (int i = 0; i < texts.size(); ++i) {
            TranscriptionSegment segment;
            segment.index = i;
            if (texts[i] != "<pending>")
                segment.refinedText = texts[i];
            segment.start = starts.value(i, i);
            segment.end = segment.start + 1;
            segments << segment;
        }
        QCOMPARE(WhisperTranscriptionService::assembleCompleteTranscription(segments), complete);
    }
    void segmentsAreAssembled_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QString>("complete");
        QTest::newRow("short texts are not trimmed") << QStringList { "We talked about it", "it was fine" }
                                                     << QList<double>() << "We talked about it it was fine";
        QTest::newRow("a repeated word is cut with no double space")
            << QStringList { "I was thinking about the weekend plans", "plans for the weekend were good" }
            << QList<double>() << "I was thinking about the weekend plans for the weekend were good";
        QTest::newRow("a shared letter is not a repeated word") << QStringList { "That is what I meant",
            "to say about the project" } << QList<double>() << "That is what I meant to say about the project";
        QTest::newRow("repeated words are cut")
            << QStringList { "That is what I meant", "I meant to say about the project" } << QList<double>()
            << "That is what I meant to say about the project";
        QTest::newRow("part of a word is not cut")
            << QStringList { "We need more coffee", "feels like a long day today" } << QList<double>()
            << "We need more coffee feels like a long day today";
        QTest::newRow("in order of start") << QStringList { "second part of it", "First part" }
                                           << QList<double> { 5.0, 1.0 } << "First part second part of it";
        QTest::newRow("a repeat of the last text is skipped")
            << QStringList { "Okay then", "Okay then" } << QList<double>() << "Okay then";
        QTest::newRow("a text the result ends with is skipped")
            << QStringList { "I said yes", "yes" } << QList<double>() << "I said yes";
        QTest::newRow("a word that only ends like the text is kept")
            << QStringList { "I wrote an essay", "say" } << QList<double>() << "I wrote an essay say";
        QTest::newRow("a space after the end of a sentence")
            << QStringList { "That works.", "See you tomorrow." } << QList<double>() << "That works. See you tomorrow.";
        QTest::newRow("empty and pending texts are skipped")
            << QStringList { "", "Hello there", "<pending>" } << QList<double>() << "Hello there";
        QTest::newRow("nothing") << QStringList() << QList<double>() << "";
    }

    void segmentsHaveATextFormForLogs()
    {
        TranscriptionSegment segment;
        segment.index = 2;
        segment.start = 1.5;
        segment.end = 4.0;
        QCOMPARE(segment.toString(), QString(R"(Segment 2: [1.5-4.0] - Native: "", Refined: "pending")"));
        segment.refinedText = "Hello";
        QCOMPARE(segment.toString(), QString(R"(Segment 2: [1.5-4.0] - Native: "", Refined: "Hello")"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestWhisperTranscriptionService)
#include "tst_whisper_transcription_service.moc"
