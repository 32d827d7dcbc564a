// The module talvio-media.so: the media plugins on QtMultimedia behind MediaPlugins. The program
// loads it when a sound, a recording, a camera or a video is first wanted (host/plugins/lazy_media_plugins.h).
#include "host/media/audio_source_frame_source.h"
#include "host/media/media_plugins.h"
#include "host/media/media_recorder_audio_recorder.h"
#include "host/media/multimedia_camera.h"
#include "host/media/qt_network_video_player.h"
#include "host/media/qt_short_sound_player.h"
#include "host/media/qt_streaming_audio_player.h"

#include <QObject>

class QtMediaPlugins final : public QObject, public MediaPlugins {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TalvioMediaPlugins_iid)
    Q_INTERFACES(MediaPlugins)
public:
    std::unique_ptr<PlatformPlugin> create(const QString& channel) override
    {
        if (channel == QLatin1String(ShortSoundPlayerPlugin::kChannel))
            return std::make_unique<QtShortSoundPlayer>();
        if (channel == QLatin1String(CameraPlugin::kChannel))
            return std::make_unique<MultimediaCamera>();
        if (channel == QLatin1String(StreamingAudioPlayerPlugin::kChannel))
            return std::make_unique<QtStreamingAudioPlayer>();
        if (channel == QLatin1String(AudioRecorderPlugin::kChannel))
            return std::make_unique<MediaRecorderAudioRecorder>();
        if (channel == QLatin1String(NetworkVideoPlayerPlugin::kChannel))
            return std::make_unique<QtNetworkVideoPlayerPlugin>();
        if (channel == QLatin1String(VoiceActivityFrameSource::kChannel))
            return std::make_unique<AudioSourceFrameSource>();
        return nullptr;
    }
};

#include "media_module.moc"
