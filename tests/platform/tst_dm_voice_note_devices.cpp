/*
 * Runs DmAudioService with the desktop recorder and the machine's actual audio input. Whether Qt
 * reports a default input decides which of the two tests runs; the other is skipped. Both register
 * the recorder and a temporary path provider in the plugin registry before they ask the service to
 * record, then start and stop one note.
 */
#include "app/features/social/media/dm_audio_service.h"
#include "app/platform/plugin_registry.h"
#include "host/media/media_recorder_audio_recorder.h"
#include "tests/support/task_helpers.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_environment.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTest>

// Voice notes on this machine's own microphone through the desktop's recorder.
class TestDmVoiceNoteDevices : public QObject {
    Q_OBJECT

private slots:
    void aNoteRecordsOnTheMicrophone()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QSKIP("This machine has no microphone");
        TestEnvironment env;
        PluginRegistry::instance().registerPlugin(std::make_unique<MediaRecorderAudioRecorder>());
        PluginRegistry::instance().registerPlugin(std::make_unique<TemporaryPathProvider>());
        DmAudioService& audio = DmAudioService::instance();
        QVERIFY(TaskTest::waitForTask(audio.startRecording()));
        // Real time passes here: the wait polls for up to five seconds until three levels have
        // come in, so the note is not stopped while still empty.
        QVERIFY(QTest::qWaitFor([&] { return audio.levels().size() >= 3; }, 5000));
        const std::optional<RecordingResult> result = TaskTest::waitForTask(audio.stopRecording());
        QVERIFY(result);
        // The waveform must have 30 entries even though the wait above asks for only 3 levels.
        QCOMPARE(result->waveform.size(), 30);
        QVERIFY(QFile(result->path).size() > 0);
        // The recorded file is still on disk after stopRecording, so the test deletes it.
        QFile::remove(result->path);
    }

    // Without a microphone the recorder does not start: the note counts as refused.
    void withoutAMicrophoneNothingRecords()
    {
        if (!QMediaDevices::defaultAudioInput().isNull())
            QSKIP("This machine has a microphone");
        TestEnvironment env;
        PluginRegistry::instance().registerPlugin(std::make_unique<MediaRecorderAudioRecorder>());
        PluginRegistry::instance().registerPlugin(std::make_unique<TemporaryPathProvider>());
        DmAudioService& audio = DmAudioService::instance();
        QVERIFY(!TaskTest::waitForTask(audio.startRecording()));
        QVERIFY(!audio.isRecording());
        // Stopping after a refused start gives no result.
        QVERIFY(!TaskTest::waitForTask(audio.stopRecording()));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestDmVoiceNoteDevices)
#include "tst_dm_voice_note_devices.moc"
