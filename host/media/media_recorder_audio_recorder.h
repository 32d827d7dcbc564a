#pragma once

#include "app/platform/audio_recorder_plugin.h"

#include <memory>

class QMediaRecorder;

// Records the default microphone with QtMultimedia (GStreamer underneath). Automatic gain, echo
// cancellation and noise suppression are the sound server's to apply on Linux; Qt has no switch
// for them. The input level comes from a second, light capture of the same microphone, since the
// media recorder reports none.
class MediaRecorderAudioRecorder final : public AudioRecorderPlugin {
    Q_OBJECT
public:
    explicit MediaRecorderAudioRecorder(QObject* parent = nullptr);
    ~MediaRecorderAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(RecordConfig config, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<> cancel() override;
    bool isRecording() const override;
    void setAmplitudeInterval(int intervalMs) override;

    // Applies the encoder settings of config (AAC in an MPEG-4 audio file) to recorder.
    static void applyConfig(QMediaRecorder& recorder, const RecordConfig& config);

private:
    class Session;

    QCoro::Task<> finish(Session* session);
    void endSession();

    std::unique_ptr<Session> m_session;
    int m_amplitudeIntervalMs = 0;
};
