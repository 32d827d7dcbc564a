/*
 * Checks the recording side of the host: cutting a byte stream into sample frames, passing
 * settings to QMediaRecorder, and refusing to start without an input device. The framing and
 * settings tests need no microphone, since they work on generated samples and on a recorder that
 * is never started. The last test runs only where Qt reports no default audio input and is skipped
 * elsewhere.
 */
#include "app/platform/platform_exception.h"
#include "host/media/audio_source_frame_source.h"
#include "host/media/media_recorder_audio_recorder.h"
#include "host/media/pcm_framer.h"
#include "tests/support/task_helpers.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives count consecutive 16-bit values beginning with from, two bytes each in the machine's own
// byte order. Neighbours differ by one, so a lost, repeated or swapped sample shows up. The
// QByteArray copies the data and so outlives the local list.
QByteArray samplesAsBytes(int from, int count)
{
    QList<qint16> samples;
    for (int i = 0; i < count; ++i)
        samples << qint16(from + i);
    return QByteArray(reinterpret_cast<const char*>(samples.constData()), count * 2);
}

RecordConfig clipSettings()
{
    RecordConfig config;
    config.bitRate = 128000;
    config.sampleRate = 44100;
    config.numChannels = 1;
    return config;
}

} // namespace

class TestAudioPlugins : public QObject {
    Q_OBJECT
private slots:
    // However the sound server cuts the stream, every sample reaches exactly one frame, in order.
    void framesAreCutFromPiecesOfAnySize()
    {
        QFETCH(int, pieceBytes);
        const int total = 480 * 5 + 100; // five frames and a remainder
        // 2500 samples make 5000 bytes, and a frame of 480 samples takes 960. Odd piece sizes
        // split a sample between two pushes, so the framer must carry over single bytes as well as
        // whole samples.
        const QByteArray stream = samplesAsBytes(-1200, total);
        PcmFramer framer(480);
        QList<QList<qint16>> frames;
        // mid stops at the end of the stream, so the last piece may be shorter: with 4001 the
        // pieces are 4001 and 999 bytes.
        for (qsizetype at = 0; at < stream.size(); at += pieceBytes)
            frames += framer.push(stream.mid(at, pieceBytes));
        QCOMPARE(frames.size(), 5);
        int expected = -1200;
        for (const QList<qint16>& frame : frames) {
            QCOMPARE(frame.size(), 480);
            for (const qint16 sample : frame)
                QCOMPARE(sample, qint16(expected++));
        }
        // The remainder waits for the rest of its frame.
        const QList<QList<qint16>> next = framer.push(samplesAsBytes(expected + 100, 380));
        // expected is now 1200, and samples 1200 to 1299 were still held. The push adds 380
        // samples from 1300 on, which completes exactly one frame, 1200 to 1679.
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.first().first(), qint16(expected));
        QCOMPARE(next.first().last(), qint16(expected + 479));
    }
    void framesAreCutFromPiecesOfAnySize_data()
    {
        QTest::addColumn<int>("pieceBytes");
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("odd pieces") << 7;
        QTest::newRow("just under a frame") << 959;
        QTest::newRow("exactly a frame") << 960;
        QTest::newRow("just over a frame") << 961;
        QTest::newRow("several frames at once") << 4001;
    }

    void theRecorderEncodesAacInM4aAtTheAskedSettings()
    {
        QMediaRecorder recorder;
        // The container and the codec checked below are not set by clipSettings; applyConfig has
        // to see to them.
        MediaRecorderAudioRecorder::applyConfig(recorder, clipSettings());
        QCOMPARE(recorder.mediaFormat().fileFormat(), QMediaFormat::Mpeg4Audio);
        QCOMPARE(recorder.mediaFormat().audioCodec(), QMediaFormat::AudioCodec::AAC);
        QCOMPARE(recorder.audioBitRate(), 128000);
        QCOMPARE(recorder.audioSampleRate(), 44100);
        QCOMPARE(recorder.audioChannelCount(), 1);
    }

    // Without a microphone both plugins say so honestly and leave nothing behind.
    void withoutAMicrophoneNothingStarts()
    {
        if (!QMediaDevices::defaultAudioInput().isNull())
            QSKIP("This machine has a microphone");
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.m4a");

        MediaRecorderAudioRecorder recorder;
        QVERIFY(!TaskTest::waitForTask(recorder.hasPermission()));
        try {
            // try and catch let the code of the exception be checked as well as its type. QFAIL
            // returns from the function if start gets through.
            TaskTest::waitForTask(recorder.start(clipSettings(), path));
            QFAIL("start succeeded without a microphone");
        } catch (const PlatformException& e) {
            QCOMPARE(e.code(), QString("unavailable"));
        }
        QVERIFY(!recorder.isRecording());
        // Stopping after a failed start gives an empty optional rather than an exception.
        QCOMPARE(TaskTest::waitForTask(recorder.stop()), std::optional<QString>());
        QVERIFY(!QFile::exists(path));

        AudioSourceFrameSource source;
        QVERIFY_THROWS_EXCEPTION(PlatformException, TaskTest::waitForTask(source.start(480, 16000)));
        QVERIFY(!source.isRunning());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestAudioPlugins)
#include "tst_audio_plugins.moc"
