// A media module for tests: the tests' own camera and recorder behind MediaPlugins, so that the
// program's stand-ins can be seen forwarding calls and passing signals on where no device is.
#include "host/media/media_plugins.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_camera.h"

#include <QObject>
#include <QPointer>

class FakeMediaPlugins final : public QObject, public MediaPlugins {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TalvioMediaPlugins_iid)
    Q_INTERFACES(MediaPlugins)
public:
    std::unique_ptr<PlatformPlugin> create(const QString& channel) override
    {
        if (channel == QLatin1String(CameraPlugin::kChannel))
            return std::make_unique<FakeCamera>();
        if (channel == QLatin1String(AudioRecorderPlugin::kChannel)) {
            auto recorder = std::make_unique<FakeAudioRecorder>();
            m_recorder = recorder.get();
            return recorder;
        }
        return nullptr;
    }

    // What the test asks of the recorder it made last, by name (it cannot name this class).
    Q_INVOKABLE QStringList recorderCalls() const { return m_recorder ? m_recorder->calls : QStringList(); }
    Q_INVOKABLE int recorderAmplitudeInterval() const { return m_recorder ? m_recorder->amplitudeIntervalMs : -1; }
    Q_INVOKABLE void emitAmplitude(double dbfs)
    {
        if (m_recorder)
            m_recorder->sendAmplitude(dbfs);
    }

private:
    QPointer<FakeAudioRecorder> m_recorder;
};

#include "fake_media_module.moc"
