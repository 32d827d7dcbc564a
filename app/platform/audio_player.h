#pragma once

#include "app/core/async/completion.h"
#include "app/platform/stream_audio_source.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class PlatformAudioPlayer;

enum class ProcessingState { idle, loading, buffering, ready, completed };

// What a player reports with every change: whether it is meant to play, and how far it got.
struct PlayerState {
    bool playing = false;
    ProcessingState processingState = ProcessingState::idle;

    bool operator==(const PlayerState&) const = default;
};

QString processingStateName(ProcessingState state);

// The app's audio player over one native player of the streaming-audio-player plugin.
//
// The playing flag says that the owner wants playback: play() sets it and only pause() and stop()
// clear it, so it stays set after the audio has played to its end, and play() while it is set
// returns at once. play() completes when playback completes, is paused or is stopped (or the
// player is released), and raises PlatformException when playback fails.
//
// Without a registered plugin every operation that needs the platform raises
// MissingPluginException; the state stays idle.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    explicit AudioPlayer(QObject* parent = nullptr);
    ~AudioPlayer() override;

    bool playing() const { return m_playing; }
    ProcessingState processingState() const { return m_processingState; }
    PlayerState playerState() const { return { m_playing, m_processingState }; }
    // The duration of the loaded source in milliseconds, when the decoder told it.
    std::optional<qint64> duration() const { return m_duration; }
    qint64 position() const;
    double volume() const { return m_volume; }

    // Reads the whole source and loads it; resolves with the duration once the audio can play.
    // While the playing flag is set, the new source starts playing as soon as it is loaded.
    // Raises PlatformException when it does not decode or a later source replaced it first.
    QCoro::Task<std::optional<qint64>> setAudioSource(std::shared_ptr<StreamAudioSource> source);
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> stop();
    // Moves within the loaded source; a player at the end becomes ready to play from there.
    QCoro::Task<> seek(qint64 positionMs);
    QCoro::Task<> setVolume(double volume);
    // Stops and releases the native player; the object stays usable as an idle player.
    QCoro::Task<> dispose();

signals:
    void playerStateChanged(const PlayerState& state);
    void positionChanged(qint64 positionMs);

private:
    PlatformAudioPlayer& platform(const char* method);
    void setProcessingState(ProcessingState state);
    void notifyState();
    // Ends every waiting play(), with error when playback failed.
    void endPlayWaits(const QString& error = {});

    void onEnded();
    void onFailed(const QString& message);
    void onBufferingChanged(bool buffering);

    std::unique_ptr<PlatformAudioPlayer> m_platform;
    std::shared_ptr<StreamAudioSource> m_source;
    bool m_loaded = false;
    bool m_playing = false;
    ProcessingState m_processingState = ProcessingState::idle;
    PlayerState m_lastNotified;
    std::optional<qint64> m_duration;
    double m_volume = 1.0;
    quint64 m_loadGeneration = 0;
    std::vector<Completion> m_playWaits;
};
