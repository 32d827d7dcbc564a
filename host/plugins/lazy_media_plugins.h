#pragma once

#include "app/platform/audio_recorder_plugin.h"
#include "app/platform/camera_plugin.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/platform/short_sound_player_plugin.h"
#include "app/platform/streaming_audio_player_plugin.h"
#include "app/platform/voice_activity_frame_source.h"

#include <functional>
#include <memory>

// The media plugins the program registers at start hold no media type: each gets its plugin from
// the media module (MediaPlugins, talvio-media.so) on the first call that needs one, forwards
// every call to it and passes its signals on. Without the module, each fails as its plugin does
// when no device or media back-end is there: nothing plays, records or films, with a clear reason.

// The module's plugin for Interface's channel, made on the first get(); null without the module.
template <class Interface> class MediaImplementation {
public:
    // made: what the stand-in does with its plugin once it is made (connects its signals).
    explicit MediaImplementation(std::function<void(Interface&)> made = {})
        : m_made(std::move(made))
    {
    }

    Interface* get();
    // The plugin if it was made; never loads the module.
    Interface* made() const { return m_plugin.get(); }

private:
    std::function<void(Interface&)> m_made;
    std::unique_ptr<Interface> m_plugin;
    bool m_tried = false;
};

class LazyShortSoundPlayer final : public ShortSoundPlayerPlugin {
    Q_OBJECT
public:
    LazyShortSoundPlayer();
    QCoro::Task<> play(QString resourcePath) override;

private:
    MediaImplementation<ShortSoundPlayerPlugin> m_media;
};

class LazyCamera final : public CameraPlugin {
    Q_OBJECT
public:
    LazyCamera();
    QCoro::Task<bool> start() override;
    QImage previewFrame() const override;
    QCoro::Task<std::optional<QByteArray>> capture() override;
    void stop() override;

private:
    MediaImplementation<CameraPlugin> m_media;
};

class LazyStreamingAudioPlayer final : public StreamingAudioPlayerPlugin {
    Q_OBJECT
public:
    LazyStreamingAudioPlayer();
    // Null without the module: the app's audio player then fails every load.
    std::unique_ptr<PlatformAudioPlayer> createPlayer() override;

private:
    MediaImplementation<StreamingAudioPlayerPlugin> m_media;
};

class LazyAudioRecorder final : public AudioRecorderPlugin {
    Q_OBJECT
public:
    LazyAudioRecorder();
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(RecordConfig config, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<> cancel() override;
    bool isRecording() const override;
    void setAmplitudeInterval(int intervalMs) override;

private:
    int m_amplitudeIntervalMs = 0;
    MediaImplementation<AudioRecorderPlugin> m_media;
};

class LazyNetworkVideoPlayerPlugin final : public NetworkVideoPlayerPlugin {
    Q_OBJECT
public:
    LazyNetworkVideoPlayerPlugin();
    std::unique_ptr<NetworkVideoPlayer> create(const QUrl& url) override;

private:
    MediaImplementation<NetworkVideoPlayerPlugin> m_media;
};

class LazyVoiceActivityFrameSource final : public VoiceActivityFrameSource {
    Q_OBJECT
public:
    LazyVoiceActivityFrameSource();
    QCoro::Task<> start(int frameLength, int sampleRate) override;
    QCoro::Task<> stop() override;
    bool isRunning() const override;

private:
    MediaImplementation<VoiceActivityFrameSource> m_media;
};
