#include "app/platform/audio_player.h"
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/services/empty_audio_source.h"
#include "app/services/my_audio_source.h"
#include "app/services/storage_service.h"
#include "app/services/tts_service.h"
#include "host/media/mp3_duration.h"
#include "host/media/qt_streaming_audio_player.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/text_to_speech_area.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <glib.h>

Q_DECLARE_METATYPE(std::optional<qint64>)

// The desktop's streaming player, keeping a pointer to each player it makes.
class KeptQtPlayers final : public StreamingAudioPlayerPlugin {
public:
    KeptQtPlayers()
        : StreamingAudioPlayerPlugin(QString::fromLatin1(kChannel))
    {
    }
    std::unique_ptr<PlatformAudioPlayer> createPlayer() override
    {
        auto player = std::make_unique<QtAudioPlayer>();
        made.append(player.get());
        return player;
    }
    QList<QtAudioPlayer*> made;
};

// The critical messages GLib logs while it lives (GStreamer's failed assertions among them), from
// whichever thread logs them; each is still printed as usual.
class GLibCriticals {
public:
    GLibCriticals()
        : m_previous(g_log_set_default_handler(&GLibCriticals::handle, this))
    {
    }
    ~GLibCriticals() { g_log_set_default_handler(m_previous, nullptr); }
    GLibCriticals(const GLibCriticals&) = delete;
    GLibCriticals& operator=(const GLibCriticals&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self)
    {
        auto* criticals = static_cast<GLibCriticals*>(self);
        if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
            QMutexLocker lock(&criticals->m_mutex);
            criticals->m_lines << QString::fromUtf8(domain) + QStringLiteral(": ") + QString::fromUtf8(message);
        }
        criticals->m_previous(domain, level, message, nullptr);
    }

    GLogFunc m_previous;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// The desktop's player over QMediaPlayer, on the real decoder.
class TestQtStreamingAudioPlayer : public QObject {
    Q_OBJECT

    static bool canDecodeMp3()
    {
        return QMediaFormat().supportedAudioCodecs(QMediaFormat::Decode).contains(QMediaFormat::AudioCodec::MP3);
    }

private slots:
    void init()
    {
        PluginRegistry::instance().clear();
        PluginRegistry::instance().registerPlugin(std::make_unique<QtStreamingAudioPlayer>());
    }

    void loadsAnMp3FromMemoryWithItsDuration()
    {
        if (!canDecodeMp3())
            QSKIP("No MP3 decoder on this machine");
        AudioPlayer player;
        const auto duration = TaskTest::waitForTask(
            player.setAudioSource(std::make_shared<MyAudioSource>(TextToSpeechArea::sampleMp3())));
        QVERIFY(duration.has_value());
        QVERIFY2(*duration > 4800 && *duration < 5200, qPrintable(QString::number(*duration)));
        QCOMPARE(player.processingState(), ProcessingState::ready);
        QVERIFY(!player.playing());
    }

    void bytesThatAreNotAudioFailToLoad()
    {
        if (!canDecodeMp3())
            QSKIP("No MP3 decoder on this machine");
        AudioPlayer player;
        const QByteArray json = R"({"detail":{"status":"quota_exceeded"}})";
        QVERIFY_THROWS_EXCEPTION(
            PlatformException, TaskTest::waitForTask(player.setAudioSource(std::make_shared<MyAudioSource>(json))));
        QCOMPARE(player.processingState(), ProcessingState::idle);
    }

    // The priming frame plays as nothing, at once, and later audio still plays in full.
    void aFrameTooShortToPlayEndsAtOnce()
    {
        if (!canDecodeMp3())
            QSKIP("No MP3 decoder on this machine");
        AudioPlayer player;
        const auto primed = TaskTest::waitForTask(player.setAudioSource(std::make_shared<EmptyAudioSource>()));
        QCOMPARE(primed, std::optional<qint64>(0));
        TaskTest::waitForTask(player.play());
        QCOMPARE(player.processingState(), ProcessingState::completed);

        const auto duration = TaskTest::waitForTask(
            player.setAudioSource(std::make_shared<MyAudioSource>(TextToSpeechArea::sampleMp3())));
        QVERIFY(duration.has_value() && *duration > 4800);
        QCOMPARE(player.processingState(), ProcessingState::ready);
    }

    void mp3DurationSumsTheFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(Mp3Duration::ofBytes(bytes), expected);
    }
    void mp3DurationSumsTheFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<qint64>>("expected");
        const QByteArray sample = TextToSpeechArea::sampleMp3();
        // 192 frames of 576 samples at 22.05 kHz.
        const std::optional<qint64> sampleMs(5016);
        QTest::newRow("the sample") << sample << sampleMs;
        QByteArray tagged("ID3\x04\x00\x00\x00\x00\x01\x00", 10); // 128 bytes of tag follow
        tagged += QByteArray(128, 'T') + sample;
        QTest::newRow("after an ID3v2 tag") << tagged << sampleMs;
        QTest::newRow("before an ID3v1 tag") << sample + "TAG" + QByteArray(125, ' ') << sampleMs;
        QTest::newRow("cut in the middle of a frame") << sample.left(sample.size() / 2) << std::optional<qint64>(2508);
        // Ten MPEG-1 layer III frames at 128 kbit/s and 44.1 kHz, 417 bytes each.
        QByteArray frames;
        for (int i = 0; i < 10; ++i)
            frames += QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(413, '\0');
        QTest::newRow("MPEG-1 layer III") << frames << std::optional<qint64>(261);
        QTest::newRow("one cut-off frame") << EmptyAudioSource::silence() << std::optional<qint64>();
        QTest::newRow("JSON") << QByteArray(R"({"audio_base64":null})") << std::optional<qint64>();
        QTest::newRow("empty") << QByteArray() << std::optional<qint64>();
    }

    // The pipeline goes once the audio has stood still for the idle time, however it came to
    // rest; the audio stays, a seek while released is kept, and it plays to its end again.
    void releasesThePipelineWhenIdle_data()
    {
        QTest::addColumn<QString>("rest");
        QTest::newRow("stopped") << QStringLiteral("stop");
        QTest::newRow("paused") << QStringLiteral("pause");
        QTest::newRow("played to its end") << QStringLiteral("end");
    }
    void releasesThePipelineWhenIdle()
    {
        QFETCH(QString, rest);
        if (!canDecodeMp3())
            QSKIP("No MP3 decoder on this machine");
        VirtualClock clock;
        QtAudioPlayer native;
        QSignalSpy ended(&native, &PlatformAudioPlayer::ended);
        QSignalSpy failed(&native, &PlatformAudioPlayer::failed);
        // About half a second of the sample.
        const QByteArray audio = TextToSpeechArea::sampleMp3().left(TextToSpeechArea::sampleMp3().size() / 10);
        TaskTest::waitForTask(native.load(audio, QStringLiteral("audio/mpeg")));
        QVERIFY(native.holdsPipeline());
        if (rest == QLatin1String("stop")) {
            native.stop();
        } else if (rest == QLatin1String("pause")) {
            native.play();
            native.pause();
        } else {
            native.play();
            QVERIFY(WidgetTest::waitFor([&] { return !ended.isEmpty() || !failed.isEmpty(); }, 10'000));
            QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        }
        clock.advance(QtAudioPlayer::kReleaseIdleMs - 1);
        QVERIFY(native.holdsPipeline());
        clock.advance(1);
        QVERIFY(!native.holdsPipeline());

        native.seek(120);
        QCOMPARE(native.position(), qint64(120));
        QVERIFY(!native.holdsPipeline());
        native.seek(0);
        const qsizetype endsBefore = ended.size();
        native.play();
        QVERIFY(native.holdsPipeline());
        QVERIFY(WidgetTest::waitFor([&] { return ended.size() > endsBefore || !failed.isEmpty(); }, 10'000));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        clock.advance(QtAudioPlayer::kReleaseIdleMs);
        QVERIFY(!native.holdsPipeline());
    }

    // Overlapping replies on the real decoder, as the chat drives the speaker: the first reply is
    // paused mid-way (the window left), stands idle until its pipeline goes, plays on when the
    // window is back, then a second reply stops it and plays to its end, and the next message
    // stops the speaker, at once or once the pipeline went, before the next round's reply. The
    // reply plays on from where it stood: the pipeline knows no length before it plays again,
    // and a seek made before then fails and starts the audio over. No round makes the pipeline
    // log a critical message (a seek outside what it knows of the audio). Several rounds, as the
    // faults behind it showed only now and then.
    void overlappingRepliesResumeWhereTheyStood()
    {
        if (!canDecodeMp3())
            QSKIP("No MP3 decoder on this machine");
        TestEnvironment env;
        StorageService::instance().init();
        auto plugin = std::make_unique<KeptQtPlayers>();
        const KeptQtPlayers& players = *plugin;
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        VirtualClock clock;
        FakeBackend backend;
        QVERIFY(backend.listen());
        qputenv("TALVIO_ELEVENLABS_BASE_URL", backend.baseUrl().toString().toUtf8());
        auto unset = qScopeGuard([] { qunsetenv("TALVIO_ELEVENLABS_BASE_URL"); });
        const GLibCriticals criticals;
        TTSService tts(
            [](int, const QList<CharAlignment>&, const QList<int>&, const std::optional<QList<WordAlignment>>&) {},
            [](const PlayerState&) {}, [](qint64) {});
        QCOMPARE(players.made.size(), 1);
        const QPointer<QtAudioPlayer> native = players.made.first();
        for (int round = 0; round < 3; ++round) {
            clock.advance(TTSService::kRequestSpacingMs);
            TaskTest::Running<void> first(tts.speak(QStringLiteral("Hello, I am here with you.")));
            QVERIFY(
                WidgetTest::waitFor([&] { return tts.player().playing() && tts.player().position() > 1000; }, 20'000));
            tts.player().pause();
            const qint64 stood = tts.player().position();
            clock.advance(QtAudioPlayer::kReleaseIdleMs);
            QVERIFY(native && !native->holdsPipeline());

            QSignalSpy positions(&tts.player(), &AudioPlayer::positionChanged);
            tts.handleAppLifecycleChange(true);
            tts.player().play();
            QVERIFY(WidgetTest::waitFor([&] { return tts.player().position() > stood + 300; }, 5000));
            for (const QList<QVariant>& at : std::as_const(positions))
                QVERIFY2(at.value(0).toLongLong() >= stood - 100,
                    qPrintable(QStringLiteral("stood at %1, played from %2").arg(stood).arg(at.value(0).toLongLong())));

            // The next message stops the reply; the next reply plays to its end.
            tts.player().pause();
            tts.player().stop();
            tts.resetRequestingState();
            clock.advance(TTSService::kRequestSpacingMs);
            TaskTest::Running<void> second(tts.speak(QStringLiteral("And a second reply to that.")));
            QVERIFY(WidgetTest::waitFor([&] { return second.done(); }, 20'000));
            QCOMPARE(tts.player().processingState(), ProcessingState::completed);

            // The message after it, as the chat sends one: at once, while the ended reply still
            // holds its pipeline, and in one round once the pipeline went. The speaker still says
            // it plays.
            if (round == 1) {
                clock.advance(QtAudioPlayer::kReleaseIdleMs);
                QVERIFY(native && !native->holdsPipeline());
            }
            QVERIFY(tts.player().playing());
            tts.player().pause();
            tts.player().stop();
            tts.resetRequestingState();
            clock.advance(QtAudioPlayer::kReleaseIdleMs);
            QVERIFY(native && !native->holdsPipeline());
            QVERIFY2(criticals.lines().isEmpty(), qPrintable(criticals.lines().join(QLatin1Char('\n'))));
        }
    }

    // Playing again before the idle time keeps the pipeline.
    void playingAgainKeepsThePipeline()
    {
        if (!canDecodeMp3())
            QSKIP("No MP3 decoder on this machine");
        VirtualClock clock;
        QtAudioPlayer native;
        TaskTest::waitForTask(native.load(TextToSpeechArea::sampleMp3(), QStringLiteral("audio/mpeg")));
        native.play();
        native.pause();
        clock.advance(QtAudioPlayer::kReleaseIdleMs - 1);
        native.play();
        clock.advance(QtAudioPlayer::kReleaseIdleMs);
        QVERIFY(native.holdsPipeline());
        native.stop();
    }

    // Opt-in: speaks a reply of the fake backend aloud on the default output, through the whole
    // path the chat screen uses.
    void speaksAReplyAloud()
    {
        if (qEnvironmentVariableIsEmpty("TALVIO_PLAY_AUDIO"))
            QSKIP("Set TALVIO_PLAY_AUDIO=1 to play the sample on the audio device");
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No audio output device");
        if (!canDecodeMp3())
            QSKIP("No MP3 decoder on this machine");
        TestEnvironment env;
        StorageService::instance().init();
        PluginRegistry::instance().registerPlugin(std::make_unique<QtStreamingAudioPlayer>());
        FakeBackend backend;
        QVERIFY(backend.listen());
        qputenv("TALVIO_ELEVENLABS_BASE_URL", backend.baseUrl().toString().toUtf8());

        QList<CharAlignment> timings;
        QList<qint64> positions;
        TTSService tts([&](int, const QList<CharAlignment>& list, const QList<int>&,
                           const std::optional<QList<WordAlignment>>&) { timings = list; },
            [](const PlayerState&) {}, [&](qint64 at) { positions << at; });
        TaskTest::waitForTask(tts.speak(QStringLiteral("Hello, I am here with you.")), 20'000);
        qunsetenv("TALVIO_ELEVENLABS_BASE_URL");

        QCOMPARE(backend.area<TextToSpeechArea>().synthesisCount(), 1);
        QCOMPARE(tts.player().processingState(), ProcessingState::completed);
        QVERIFY(tts.player().playing()); // the flag outlives the end
        QVERIFY(positions.size() > 2);
        QVERIFY(positions.last() > 4500);
        // The made-up pace of the fake backend is stretched to the sample's real length.
        QVERIFY(!timings.isEmpty());
        const qint64 end = timings.last().startTimeMs + timings.last().durationMs;
        QVERIFY2(std::abs(end - 5016) < 20, qPrintable(QString::number(end)));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestQtStreamingAudioPlayer)
#include "tst_qt_streaming_audio_player.moc"
