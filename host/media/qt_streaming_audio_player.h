#pragma once

#include "app/core/async/completion.h"
#include "app/platform/heap_trim.h"
#include "app/platform/streaming_audio_player_plugin.h"

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

// A native player over QMediaPlayer and QAudioOutput, playing audio held in memory. The media
// pipeline (decoder, audio sink and their buffers) goes kReleaseIdleMs after playback ended,
// stopped or paused; the audio stays, and a later play or seek loads it again from where it was.
class QtAudioPlayer final : public PlatformAudioPlayer {
    Q_OBJECT
public:
    static constexpr qint64 kReleaseIdleMs = 10'000;

    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<std::optional<qint64>> load(QByteArray bytes, QString contentType) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setVolume(double volume) override;
    qint64 position() const override;
    void seek(qint64 positionMs) override;

    // Whether a media pipeline is held now.
    bool holdsPipeline() const { return m_player != nullptr; }

private:
    void ensurePlayer();
    void releaseWhenIdle();
    void cancelRelease();
    void releasePipeline();
    void deletePlayer();
    void attachSource();
    void resumeReload();
    // Moves within what the pipeline knows of the audio (see m_pendingSeek).
    void seekWithin(qint64 positionMs);
    void onDurationChanged(qint64 durationMs);
    void onMediaStatusChanged();
    void onError();

    QMediaPlayer* m_player = nullptr;
    std::optional<HeapTrim::InUse> m_pipelineInUse; // while m_player is there
    QAudioOutput* m_output = nullptr;
    float m_volume = 1.0F;
    bool m_silent = false; // the loaded audio holds nothing to play
    QBuffer* m_buffer = nullptr;
    Completion m_loading;
    // The audio last loaded, kept for a reload after the pipeline went.
    QByteArray m_bytes;
    QString m_contentType;
    quint64 m_releaseTimer = 0;
    bool m_released = false;
    bool m_reloading = false;
    // Where a released pipeline stood, or where a reload starts.
    qint64 m_resumeAt = 0;
    // A reload plays once loaded.
    bool m_playOnLoad = false;
    // A seek waiting for the pipeline to learn the audio's length: it only knows it once the
    // audio plays, and a seek before that ends the segment at 0, so the move fails.
    std::optional<qint64> m_pendingSeek;
};

// The streaming audio player of this desktop.
class QtStreamingAudioPlayer final : public StreamingAudioPlayerPlugin {
    Q_OBJECT
public:
    explicit QtStreamingAudioPlayer(QObject* parent = nullptr);

    std::unique_ptr<PlatformAudioPlayer> createPlayer() override;
};
