#include "host/plugins/lazy_media_plugins.h"

#include "app/platform/platform_exception.h"
#include "app/utils/app_module.h"
#include "host/media/media_plugins.h"

#include <QDebug>

// Makes the plugin at most once per holder. m_tried is set before the attempt, so a failed load or
// a plugin of the wrong type is remembered and later calls return null without asking the module
// again.
template <class Interface> Interface* MediaImplementation<Interface>::get()
{
    if (m_tried)
        return m_plugin.get();
    m_tried = true;
    MediaPlugins* module = AppModule<MediaPlugins>::shared().get();
    std::unique_ptr<PlatformPlugin> plugin
        = module ? module->create(QString::fromLatin1(Interface::kChannel)) : nullptr;
    // Ownership moves only after the cast succeeds. If the module gave nothing or another type,
    // the cast is null and plugin deletes whatever it holds at the end of the function.
    if (auto* typed = qobject_cast<Interface*>(plugin.get())) {
        plugin.release();
        m_plugin.reset(typed);
        // Runs after m_plugin is set and before get() returns, so signals are connected before the
        // caller's first forwarded call.
        if (m_made)
            m_made(*typed);
    }
    return m_plugin.get();
}

namespace {

// What a call without the module raises; the loader has logged why it did not load.
PlatformException mediaUnavailable(const char* what)
{
    return PlatformException(QString::fromLatin1(kPlatformUnavailable),
        QString::fromLatin1(what) + QStringLiteral(": the media module is not available"));
}

} // namespace

LazyShortSoundPlayer::LazyShortSoundPlayer()
    : ShortSoundPlayerPlugin(QString::fromLatin1(kChannel))
{
}

// The exception is raised inside the coroutine, so the caller meets it when awaiting the task.
QCoro::Task<> LazyShortSoundPlayer::play(QString resourcePath)
{
    ShortSoundPlayerPlugin* player = m_media.get();
    if (!player)
        throw mediaUnavailable("No sound can be played");
    co_await player->play(std::move(resourcePath));
}

LazyCamera::LazyCamera()
    : CameraPlugin(QString::fromLatin1(kChannel))
    , m_media([this](CameraPlugin& camera) {
        connect(&camera, &CameraPlugin::previewFrameChanged, this, &CameraPlugin::previewFrameChanged);
    })
{
}

// A missing module is an ordinary false here, not an exception, the same kind of answer the real
// camera's start() gives.
QCoro::Task<bool> LazyCamera::start()
{
    CameraPlugin* camera = m_media.get();
    if (!camera) {
        qDebug().noquote() << "[Camera] No camera: the media module is not available";
        co_return false;
    }
    co_return co_await camera->start();
}

QImage LazyCamera::previewFrame() const
{
    const CameraPlugin* camera = m_media.made();
    return camera ? camera->previewFrame() : QImage();
}

// Uses made(), so capturing before any start() throws camera_not_started instead of loading the
// module. Once the plugin exists, its own capture() decides what happens.
QCoro::Task<std::optional<QByteArray>> LazyCamera::capture()
{
    CameraPlugin* camera = m_media.made();
    if (!camera)
        throw PlatformException(QStringLiteral("camera_not_started"), QStringLiteral("The camera is not running"));
    co_return co_await camera->capture();
}

void LazyCamera::stop()
{
    if (CameraPlugin* camera = m_media.made())
        camera->stop();
}

LazyStreamingAudioPlayer::LazyStreamingAudioPlayer()
    : StreamingAudioPlayerPlugin(QString::fromLatin1(kChannel))
{
}

std::unique_ptr<PlatformAudioPlayer> LazyStreamingAudioPlayer::createPlayer()
{
    StreamingAudioPlayerPlugin* plugin = m_media.get();
    return plugin ? plugin->createPlayer() : nullptr;
}

// The callback also hands over the interval stored so far: after setAmplitudeInterval(100) on an
// unused recorder, the first hasPermission() or start() makes the real one and passes it 100.
// Without any earlier call it passes 0.
LazyAudioRecorder::LazyAudioRecorder()
    : AudioRecorderPlugin(QString::fromLatin1(kChannel))
    , m_media([this](AudioRecorderPlugin& recorder) {
        connect(&recorder, &AudioRecorderPlugin::amplitudeChanged, this, &AudioRecorderPlugin::amplitudeChanged);
        recorder.setAmplitudeInterval(m_amplitudeIntervalMs);
    })
{
}

// Without the module there is no microphone to open, which is what the recorder reports then.
QCoro::Task<bool> LazyAudioRecorder::hasPermission()
{
    AudioRecorderPlugin* recorder = m_media.get();
    if (!recorder)
        co_return false;
    co_return co_await recorder->hasPermission();
}

QCoro::Task<> LazyAudioRecorder::start(RecordConfig config, QString path)
{
    AudioRecorderPlugin* recorder = m_media.get();
    if (!recorder)
        throw mediaUnavailable("No sound can be recorded");
    co_await recorder->start(std::move(config), std::move(path));
}

// With no recorder made, nothing can have been recorded, so the result is nullopt and the module
// stays unloaded.
QCoro::Task<std::optional<QString>> LazyAudioRecorder::stop()
{
    AudioRecorderPlugin* recorder = m_media.made();
    if (!recorder)
        co_return std::nullopt;
    co_return co_await recorder->stop();
}

QCoro::Task<> LazyAudioRecorder::cancel()
{
    if (AudioRecorderPlugin* recorder = m_media.made())
        co_await recorder->cancel();
}

bool LazyAudioRecorder::isRecording() const
{
    const AudioRecorderPlugin* recorder = m_media.made();
    return recorder && recorder->isRecording();
}

// The value is kept even when a recorder exists; before that, the constructor's callback delivers
// it later.
void LazyAudioRecorder::setAmplitudeInterval(int intervalMs)
{
    m_amplitudeIntervalMs = intervalMs;
    if (AudioRecorderPlugin* recorder = m_media.made())
        recorder->setAmplitudeInterval(intervalMs);
}

LazyNetworkVideoPlayerPlugin::LazyNetworkVideoPlayerPlugin()
    : NetworkVideoPlayerPlugin(QString::fromLatin1(kChannel))
{
}

// Not a coroutine: without the module the exception leaves this call directly, unlike the player
// and recorder above.
std::unique_ptr<NetworkVideoPlayer> LazyNetworkVideoPlayerPlugin::create(const QUrl& url)
{
    NetworkVideoPlayerPlugin* plugin = m_media.get();
    if (!plugin)
        throw mediaUnavailable("No video can be played");
    return plugin->create(url);
}

LazyVoiceActivityFrameSource::LazyVoiceActivityFrameSource()
    : VoiceActivityFrameSource(QString::fromLatin1(kChannel))
    , m_media([this](VoiceActivityFrameSource& source) {
        connect(&source, &VoiceActivityFrameSource::frameReceived, this, &VoiceActivityFrameSource::frameReceived);
    })
{
}

QCoro::Task<> LazyVoiceActivityFrameSource::start(int frameLength, int sampleRate)
{
    VoiceActivityFrameSource* source = m_media.get();
    if (!source)
        throw mediaUnavailable("The microphone cannot be opened");
    co_await source->start(frameLength, sampleRate);
}

// Stopping a source that was never made completes at once and does nothing.
QCoro::Task<> LazyVoiceActivityFrameSource::stop()
{
    if (VoiceActivityFrameSource* source = m_media.made())
        co_await source->stop();
}

bool LazyVoiceActivityFrameSource::isRunning() const
{
    const VoiceActivityFrameSource* source = m_media.made();
    return source && source->isRunning();
}
