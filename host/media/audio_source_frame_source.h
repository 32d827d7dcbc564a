#pragma once

#include "app/platform/heap_trim.h"
#include "app/platform/voice_activity_frame_source.h"
#include "host/media/pcm_framer.h"

class QAudioSource;
class QIODevice;

// Voice-activity frames from the default microphone through QAudioSource, as 16-bit mono at the
// asked rate.
class AudioSourceFrameSource final : public VoiceActivityFrameSource {
    Q_OBJECT
public:
    explicit AudioSourceFrameSource(QObject* parent = nullptr);
    ~AudioSourceFrameSource() override;

    QCoro::Task<> start(int frameLength, int sampleRate) override;
    QCoro::Task<> stop() override;
    bool isRunning() const override { return m_source != nullptr; }

private:
    void readAvailable();

    QAudioSource* m_source = nullptr; // a child of this source
    QIODevice* m_device = nullptr;
    std::optional<HeapTrim::InUse> m_inUse; // while the microphone is open
    PcmFramer m_framer { 480 };
};
