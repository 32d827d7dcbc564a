#pragma once

#include "app/core/async/completion.h"
#include "app/platform/streaming_audio_player_plugin.h"

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

// A native player over QMediaPlayer and QAudioOutput, playing audio held in memory.
class QtAudioPlayer final : public PlatformAudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<std::optional<qint64>> load(QByteArray bytes, QString contentType) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setVolume(double volume) override;
    qint64 position() const override;
    void seek(qint64 positionMs) override;

private:
    void ensurePlayer();
    void onMediaStatusChanged();
    void onError();

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    float m_volume = 1.0F;
    bool m_silent = false; // the loaded audio holds nothing to play
    QBuffer* m_buffer = nullptr;
    Completion m_loading;
};

// The streaming audio player of this desktop.
class QtStreamingAudioPlayer final : public StreamingAudioPlayerPlugin {
    Q_OBJECT
public:
    explicit QtStreamingAudioPlayer(QObject* parent = nullptr);

    std::unique_ptr<PlatformAudioPlayer> createPlayer() override;
};
