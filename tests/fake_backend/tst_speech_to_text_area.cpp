/*
 * Sends recorded and synthetic audio from two transcription clients to a fake backend that listens
 * within the test process, and checks the text, the status and the request count that come back.
 * QtTest runs init before each test and cleanup after it, so each test starts with a new backend,
 * clock and environment. The clients learn the address from an environment variable, so init has
 * to set it before a test makes its first request.
 */
#include "app/config/speech_to_text_config.h"
#include "app/platform/plugin_registry.h"
#include "app/services/voice_recording_service.h"
#include "app/services/whisper_transcription_service.h"
#include "app/utils/wire_json.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/speech_to_text_area.h"

#include <QTest>

// The app's two speech-to-text clients against the fake backend's transcription endpoint.
class TestSpeechToTextArea : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeBackend> m_backend;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<VirtualClock>();
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->listen());
        // The address is read after listen has succeeded, so the variable names a running server.
        qputenv(SpeechToTextConfig::kBaseUrlVariable, m_backend->baseUrl().toString().toUtf8());
        qputenv("TALVIO_GROQ_API_KEY", "fake-backend-key");
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeAudioRecorder>());
        PluginRegistry::instance().registerPlugin(std::make_unique<TemporaryPathProvider>());
    }
    void cleanup()
    {
        // Torn down in the reverse of the order in init, so the clock and the environment outlast
        // the backend.
        m_backend.reset();
        m_clock.reset();
        m_env.reset();
    }

    void aRecordedClipComesBackAsAPlausibleTranscript()
    {
        VoiceRecordingService service;
        QStringList texts;
        QStringList errors;
        // The callbacks collect into lists instead of keeping the last value, so a second
        // transcript or a stray error also fails the test.
        service.onTranscriptionComplete = [&](const QString& text) { texts << text; };
        service.onError = [&](const QString& message) { errors << message; };
        TaskTest::waitForTask(service.initialize());
        TaskTest::waitForTask(service.startRecording());
        // Three seconds pass on the virtual clock between start and stop without the test waiting
        // for them.
        m_clock->advance(3000);
        TaskTest::waitForTask(service.stopRecording());
        QCOMPARE(errors, QStringList());
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().size() > 20);
        QCOMPARE(m_backend->area<SpeechToTextArea>().transcriptionCount(), 1);
    }

    // A stretch of live speech is a WAV file; silence gets what the recogniser makes up from it.
    void aStretchOfSpeechIsTranscribedAndSilenceIsNotTrusted()
    {
        std::vector<qint16> speech;
        // A sine wave stands in for speech. Its peak of 3000 fits well within qint16, and 16000
        // steps of 0.05 radians make about 127 periods.
        for (int i = 0; i < 16000; ++i)
            speech.push_back(qint16(std::sin(i * 0.05) * 3000));
        // As long as the speech, so the two requests differ in their sample values alone. The
        // parentheses matter: braces would make a vector of two elements.
        const std::vector<qint16> silence(16000, 0);
        SpeechToTextClient client;
        const auto send = [&](const std::vector<qint16>& samples) {
            SpeechToTextClient::FilePart file { "audio_1.wav", "audio/wav",
                WhisperTranscriptionService::createWavFromPcm(samples) };
            const QList<SpeechToTextClient::FormField> fields
                = { { "model", SpeechToTextConfig::kModel }, { "response_format", "json" } };
            return TaskTest::waitForTask(
                client.postForm("fake-backend-key", {}, fields, file, 15000, "API request timed out"));
        };
        const SpeechToTextClient::Response spoken = send(speech);
        QCOMPARE(spoken.status, 200);
        // A missing text falls back to an empty string, which fails the size check.
        QVERIFY(WireJson::parse(spoken.body).value("text", std::string()).size() > 20);
        const SpeechToTextClient::Response quiet = send(silence);
        QCOMPARE(quiet.status, 200);
        QCOMPARE(WireJson::parse(quiet.body).value("text", std::string()), std::string(" Thank you."));
    }

    void requestsWithoutAKeyAreRefused()
    {
        SpeechToTextClient client;
        SpeechToTextClient::FilePart file { "audio.m4a", "application/octet-stream", QByteArray(100, 'a') };
        const QList<SpeechToTextClient::FormField> fields = { { "model", SpeechToTextConfig::kModel } };
        const SpeechToTextClient::Response response
            = TaskTest::waitForTask(client.postForm("", {}, fields, file, 15000, "timed out"));
        QCOMPARE(response.status, 401);
    }
};

#include "tests/support/test_registration.h"
// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included below it.
TALVIO_TEST_MAIN(TestSpeechToTextArea)
#include "tst_speech_to_text_area.moc"
