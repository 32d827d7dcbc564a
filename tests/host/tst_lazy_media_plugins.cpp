#include "app/platform/audio_player.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/app_module.h"
#include "host/media/media_plugins.h"
#include "host/plugins/lazy_media_plugins.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Outside the namespace: the macro declares the resource's initialiser where it stands.
void initMediaTestResources()
{
    Q_INIT_RESOURCE(fake_backend);
}

namespace {

using MediaCall = std::function<QString()>;

// The text a stand-in's call raised; empty when it did not fail.
template <class Plugin> MediaCall failureOf(std::function<QCoro::Task<>(Plugin&)> call)
{
    return [call] {
        Plugin plugin;
        return TaskTest::failureText(call(plugin));
    };
}

// The media module of the App, replaced for one test by one that is not there.
struct MissingMediaModule {
    std::unique_ptr<AppModule<MediaPlugins>> installed = AppModule<MediaPlugins>::setShared(
        std::make_unique<AppModule<MediaPlugins>>(QStringList { QStringLiteral("/nonexistent/talvio-media.so") }));
    ~MissingMediaModule() { AppModule<MediaPlugins>::setShared(std::move(installed)); }
};

} // namespace

Q_DECLARE_METATYPE(MediaCall)

// The program registers stand-ins of the media plugins that load the media module on their first
// use; they hold no media type and no start maps QtMultimedia.
class TestLazyMediaPlugins : public QObject {
    Q_OBJECT

private slots:
    // Without the module, a sound, a recording, a video or the microphone fails at once with a
    // clear reason: nothing waits, nothing freezes.
    void withoutTheModuleEachFailsClearly_data()
    {
        QTest::addColumn<MediaCall>("call");
        QTest::addColumn<QString>("failure");
        QTest::newRow("short sound") << failureOf<LazyShortSoundPlayer>([](LazyShortSoundPlayer& player) {
            return player.play(QStringLiteral(":/assets/sounds/match.wav"));
        }) << "No sound can be played";
        QTest::newRow("recording") << failureOf<LazyAudioRecorder>([](LazyAudioRecorder& recorder) {
            return recorder.start(RecordConfig {}, QDir::temp().filePath(QStringLiteral("talvio-never.m4a")));
        }) << "No sound can be recorded";
        QTest::newRow("voice activity") << failureOf<LazyVoiceActivityFrameSource>(
            [](LazyVoiceActivityFrameSource& source) { return source.start(480, 16000); })
                                        << "The microphone cannot be opened";
        QTest::newRow("network video") << MediaCall([] {
            try {
                LazyNetworkVideoPlayerPlugin().create(QUrl(QStringLiteral("https://cdn.example/clip.mp4")));
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        }) << "No video can be played";
    }

    void withoutTheModuleEachFailsClearly()
    {
        QFETCH(MediaCall, call);
        QFETCH(QString, failure);
        MissingMediaModule missing;
        LogCapture log;
        QCOMPARE(call(), QStringLiteral("%1: the media module is not available.").arg(failure));
        // Why the module did not load is logged once.
        QCOMPARE(log.linesStartingWith(QStringLiteral("[Media] Unavailable: /nonexistent/talvio-media.so")).size(), 1);
        QVERIFY(!AppModule<MediaPlugins>::shared().isLoaded());
    }

    // Without the module there is no microphone, no camera and no audio player; what would stop
    // or ask after them answers without loading anything.
    void withoutTheModuleNothingStarts()
    {
        MissingMediaModule missing;
        LazyAudioRecorder recorder;
        recorder.setAmplitudeInterval(100);
        QVERIFY(!recorder.isRecording());
        QCOMPARE(TaskTest::waitForTask(recorder.stop()), std::nullopt);
        TaskTest::waitForTask(recorder.cancel());
        QVERIFY(!AppModule<MediaPlugins>::shared().isLoaded() && AppModule<MediaPlugins>::shared().error().isEmpty());
        QVERIFY(!TaskTest::waitForTask(recorder.hasPermission()));

        LazyCamera camera;
        QVERIFY(!TaskTest::waitForTask(camera.start()));
        QVERIFY(camera.previewFrame().isNull());
        QCOMPARE(TaskTest::failureText(camera.capture()), QStringLiteral("The camera is not running."));
        camera.stop();

        // The app's audio player then fails every load.
        PluginRegistry::instance().registerPlugin(std::make_unique<LazyStreamingAudioPlayer>());
        const auto unregister = qScopeGuard([] {
            PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(StreamingAudioPlayerPlugin::kChannel));
        });
        AudioPlayer player;
        QCOMPARE(TaskTest::failureText(player.setAudioSource(nullptr)),
            QStringLiteral("Streaming audio player is not available on this computer."));
    }

    // With the module, each stand-in answers with the module's plugin: the device checks and
    // failures are the plugin's own.
    void theStandInsAnswerWithTheModulesPlugins()
    {
        VirtualClock clock;
        LazyShortSoundPlayer sounds;
        auto playing = sounds.play(QStringLiteral(":/no/such/sound.wav"));
        QVERIFY(clock.advanceUntil([&] { return playing.isReady(); }, 3'100));
        QCOMPARE(TaskTest::platformCode(std::move(playing)), QStringLiteral("error"));
        QVERIFY(AppModule<MediaPlugins>::shared().isLoaded());

        const bool microphone = !QMediaDevices::defaultAudioInput().isNull();
        LazyAudioRecorder recorder;
        QCOMPARE(TaskTest::waitForTask(recorder.hasPermission()), microphone);
        if (!microphone) {
            QTemporaryDir dir;
            QCOMPARE(TaskTest::failureText(recorder.start(RecordConfig {}, dir.filePath(QStringLiteral("note.m4a")))),
                QStringLiteral("No microphone is available."));
        }
        LazyCamera camera;
        if (QMediaDevices::videoInputs().isEmpty())
            QVERIFY(!TaskTest::waitForTask(camera.start()));
        QVERIFY(LazyStreamingAudioPlayer().createPlayer());
    }

    // The stand-ins pass the module's plugins' signals on, and a setting made before the module
    // was loaded reaches the plugin it makes; a channel the module has no plugin for fails as
    // without the module.
    void theStandInsPassSignalsOn()
    {
        auto installed = AppModule<MediaPlugins>::setShared(
            std::make_unique<AppModule<MediaPlugins>>(QStringList { QStringLiteral(TALVIO_FAKE_MEDIA_MODULE) }));
        const auto restore = qScopeGuard([&] { AppModule<MediaPlugins>::setShared(std::move(installed)); });

        LazyCamera camera;
        QSignalSpy frames(&camera, &CameraPlugin::previewFrameChanged);
        QVERIFY(TaskTest::waitForTask(camera.start()));
        QCOMPARE(frames.count(), 1);
        QCOMPARE(camera.previewFrame().size(), QSize(640, 480));
        QVERIFY(TaskTest::waitForTask(camera.capture()));

        LazyAudioRecorder recorder;
        QSignalSpy levels(&recorder, &AudioRecorderPlugin::amplitudeChanged);
        recorder.setAmplitudeInterval(100);
        QVERIFY(TaskTest::waitForTask(recorder.hasPermission()));
        QTemporaryDir dir;
        TaskTest::waitForTask(recorder.start(RecordConfig {}, dir.filePath(QStringLiteral("note.m4a"))));
        QVERIFY(recorder.isRecording());
        auto* module = dynamic_cast<QObject*>(AppModule<MediaPlugins>::shared().get());
        QVERIFY(module);
        int interval = 0;
        QVERIFY(QMetaObject::invokeMethod(module, "recorderAmplitudeInterval", Q_RETURN_ARG(int, interval)));
        QCOMPARE(interval, 100);
        QVERIFY(QMetaObject::invokeMethod(module, "emitAmplitude", Q_ARG(double, -23.5)));
        QCOMPARE(levels.count(), 1);
        QCOMPARE(levels.at(0).at(0).toDouble(), -23.5);
        QCOMPARE(TaskTest::waitForTask(recorder.stop()), dir.filePath(QStringLiteral("note.m4a")));
        QStringList calls;
        QVERIFY(QMetaObject::invokeMethod(module, "recorderCalls", Q_RETURN_ARG(QStringList, calls)));
        QCOMPARE(calls, (QStringList { "hasPermission", "start", "stop" }));

        QCOMPARE(TaskTest::failureText(LazyShortSoundPlayer().play(QStringLiteral(":/assets/sounds/match.wav"))),
            QStringLiteral("No sound can be played: the media module is not available."));
    }

    // A clip served on this machine plays through the module's player; skipped where GStreamer
    // cannot decode it.
    void aClipPlaysThroughTheModule()
    {
        initMediaTestResources();
        FakeHttpServer server;
        QFile file(QStringLiteral(":/fake-backend/clip_test_pattern.webm"));
        QVERIFY(file.open(QIODevice::ReadOnly) && server.listen());
        server.on("GET", "/clip.webm", FakeResponse::text(file.readAll(), 200, "video/webm"));
        const std::unique_ptr<NetworkVideoPlayer> player
            = LazyNetworkVideoPlayerPlugin().create(QUrl(server.url(QStringLiteral("/clip.webm"))));
        QVERIFY(player);
        const auto loaded = TaskTest::start(player->initialize());
        QVERIFY(QTest::qWaitFor([&] { return loaded.done(); }, 25'000));
        try {
            loaded.result();
        } catch (const std::exception& error) {
            QSKIP(qPrintable(QStringLiteral("The media backend could not load the clip: ") + error.what()));
        }
        player->play();
        QVERIFY(QTest::qWaitFor([&] { return player->aspectRatio() > 1.7; }, 5'000));
        QCOMPARE(player->aspectRatio(), 16.0 / 9.0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestLazyMediaPlugins)
#include "tst_lazy_media_plugins.moc"
