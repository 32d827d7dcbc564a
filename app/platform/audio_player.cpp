#include "app/platform/audio_player.h"

#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/streaming_audio_player_plugin.h"

#include <algorithm>

namespace {

PlatformException interrupted()
{
    return PlatformException(QStringLiteral("abort"), QStringLiteral("Loading interrupted"));
}

} // namespace

QString processingStateName(ProcessingState state)
{
    switch (state) {
    case ProcessingState::idle:
        return QStringLiteral("idle");
    case ProcessingState::loading:
        return QStringLiteral("loading");
    case ProcessingState::buffering:
        return QStringLiteral("buffering");
    case ProcessingState::ready:
        return QStringLiteral("ready");
    case ProcessingState::completed:
        return QStringLiteral("completed");
    }
    return {};
}

AudioPlayer::AudioPlayer(QObject* parent)
    : QObject(parent)
{
    auto* plugin = PluginRegistry::instance().find<StreamingAudioPlayerPlugin>();
    if (!plugin)
        return;
    m_platform = plugin->createPlayer();
    if (!m_platform)
        return;
    connect(m_platform.get(), &PlatformAudioPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(m_platform.get(), &PlatformAudioPlayer::ended, this, &AudioPlayer::onEnded);
    connect(m_platform.get(), &PlatformAudioPlayer::failed, this, &AudioPlayer::onFailed);
    connect(m_platform.get(), &PlatformAudioPlayer::bufferingChanged, this, &AudioPlayer::onBufferingChanged);
}

AudioPlayer::~AudioPlayer()
{
    endPlayWaits();
}

PlatformAudioPlayer& AudioPlayer::platform(const char* method)
{
    if (!m_platform)
        throw MissingPluginException(
            QString::fromLatin1(method), QString::fromLatin1(StreamingAudioPlayerPlugin::kChannel));
    return *m_platform;
}

qint64 AudioPlayer::position() const
{
    return m_platform ? m_platform->position() : 0;
}

QCoro::Task<std::optional<qint64>> AudioPlayer::setAudioSource(std::shared_ptr<StreamAudioSource> source)
{
    platform("setAudioSource");
    const quint64 generation = ++m_loadGeneration;
    QPointer<AudioPlayer> self(this);
    m_source = source;
    m_loaded = false;
    m_duration.reset();
    setProcessingState(ProcessingState::loading);

    std::optional<qint64> duration;
    try {
        const StreamAudioResponse response = co_await source->request();
        if (!self || generation != m_loadGeneration || !m_platform)
            throw interrupted();
        duration = co_await m_platform->load(response.bytes, response.contentType);
    } catch (...) {
        if (self && generation == m_loadGeneration) {
            m_source.reset();
            setProcessingState(ProcessingState::idle);
        }
        throw;
    }
    if (!self || generation != m_loadGeneration || !m_platform)
        throw interrupted();

    m_loaded = true;
    m_duration = duration;
    setProcessingState(ProcessingState::ready);
    if (m_playing)
        m_platform->play();
    co_return duration;
}

QCoro::Task<> AudioPlayer::play()
{
    if (m_playing)
        co_return;
    PlatformAudioPlayer& native = platform("play");
    m_playing = true;
    // At the end of the media there is nothing left to play.
    if (m_processingState == ProcessingState::completed) {
        notifyState();
        co_return;
    }
    Completion done;
    m_playWaits.push_back(done);
    if (m_loaded) {
        if (m_processingState == ProcessingState::idle)
            m_processingState = ProcessingState::ready; // after stop(): the source is still loaded
        native.play();
    }
    notifyState();
    const QString error = co_await done;
    if (!error.isEmpty())
        throw PlatformException(QStringLiteral("playback"), error);
}

QCoro::Task<> AudioPlayer::pause()
{
    if (m_playing) {
        m_playing = false;
        if (m_platform)
            m_platform->pause();
        notifyState();
    }
    endPlayWaits();
    co_return;
}

QCoro::Task<> AudioPlayer::stop()
{
    if (m_platform && m_loaded)
        m_platform->stop();
    ++m_loadGeneration; // a load under way is interrupted
    m_playing = false;
    m_processingState = ProcessingState::idle;
    notifyState();
    endPlayWaits();
    co_return;
}

QCoro::Task<> AudioPlayer::seek(qint64 positionMs)
{
    PlatformAudioPlayer& native = platform("seek");
    if (!m_loaded)
        co_return;
    positionMs = std::max<qint64>(0, positionMs);
    native.seek(positionMs);
    if (m_processingState == ProcessingState::completed)
        setProcessingState(ProcessingState::ready);
    emit positionChanged(positionMs);
}

QCoro::Task<> AudioPlayer::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_platform)
        m_platform->setVolume(m_volume);
    co_return;
}

QCoro::Task<> AudioPlayer::dispose()
{
    co_await stop();
    m_platform.reset();
    m_source.reset();
    m_loaded = false;
    m_duration.reset();
}

void AudioPlayer::setProcessingState(ProcessingState state)
{
    m_processingState = state;
    notifyState();
}

void AudioPlayer::notifyState()
{
    const PlayerState state = playerState();
    if (state == m_lastNotified)
        return;
    m_lastNotified = state;
    emit playerStateChanged(state);
}

void AudioPlayer::endPlayWaits(const QString& error)
{
    for (Completion& wait : std::exchange(m_playWaits, {}))
        wait.complete(error);
}

void AudioPlayer::onEnded()
{
    if (m_duration)
        emit positionChanged(*m_duration);
    setProcessingState(ProcessingState::completed);
    endPlayWaits();
}

void AudioPlayer::onFailed(const QString& message)
{
    m_playing = false;
    m_loaded = false;
    m_source.reset();
    setProcessingState(ProcessingState::idle);
    endPlayWaits(message.isEmpty() ? QStringLiteral("Playback failed") : message);
}

void AudioPlayer::onBufferingChanged(bool buffering)
{
    if (buffering && m_processingState == ProcessingState::ready)
        setProcessingState(ProcessingState::buffering);
    else if (!buffering && m_processingState == ProcessingState::buffering)
        setProcessingState(ProcessingState::ready);
}
