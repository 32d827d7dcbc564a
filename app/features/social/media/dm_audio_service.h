#pragma once

#include "app/platform/audio_player.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AudioRecorderPlugin;
class ClockTimer;
class StreamingAudioPlayerPlugin;

// A finished recording: its file, its length in whole seconds and its 30 bar heights.
struct RecordingResult {
    QString path;
    int durationSeconds = 0;
    QList<double> waveform;
};

// Voice notes for every conversation: one recorder and one player for the whole app, so only one
// note records and only one plays at a time. Recording reports a tick every second and a level
// every 100 ms to the screen that started it; a finished note is uploaded, transcribed and turned
// into the message content. Notes are downloaded once per address, at most kMaxNoteBytes, into the
// user's private cache on disk (emptied at sign-out), and played from there; the notes played least
// recently leave it first once it holds more than kMaxCacheBytes.
class DmAudioService : public QObject {
    Q_OBJECT
public:
    static constexpr int kAmplitudeIntervalMs = 100;
    static constexpr qint64 kTickMs = 1000;
    // A note this close to its end plays again from the start.
    static constexpr qint64 kRestartWindowMs = 100;
    static constexpr qint64 kTransferTimeoutMs = 60'000;
    // A note larger than this is refused like one that fails to load: its address comes from the
    // sender. Notes have no length limit; this holds more than an hour recorded at the app's own
    // bit rate (about a megabyte a minute).
    static constexpr qint64 kMaxNoteBytes = 64LL * 1024 * 1024;
    // The notes kept on disk together.
    static constexpr qint64 kMaxCacheBytes = 4 * kMaxNoteBytes;
    // The folder of the user cache that holds downloaded notes.
    static constexpr auto kCacheFolder = "voice-notes";

    static DmAudioService& instance();

    // The screen that starts a recording gets its ticks and levels, until another one starts.
    void setCallbacks(QObject* owner, std::function<void()> stateChanged, std::function<void(double)> level);
    // A screen that goes away while its recording runs ends the recording and deletes its file.
    void release(QObject* owner);

    bool isRecording() const { return m_recording; }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    const QList<double>& levels() const { return m_levels; }

    // False when a recording runs, the microphone is refused or the recorder does not start.
    QCoro::Task<bool> startRecording();
    QCoro::Task<std::optional<RecordingResult>> stopRecording();
    // Ends the running recording and deletes its file; nothing is sent.
    QCoro::Task<> cancelRecording();
    // Uploads the note, asks for its transcript (empty when that fails) and gives the message
    // content; none when the upload fails (the file then stays on disk).
    QCoro::Task<std::optional<QString>> uploadAndTranscribe(QString channelId, RecordingResult result);

    // Plays, pauses, resumes or replays the note at audioUrl; another note stops.
    QCoro::Task<> play(QString audioUrl);
    // Moves the note at audioUrl to positionMs, loading it first when another note is loaded.
    QCoro::Task<> seek(QString audioUrl, qint64 positionMs);
    bool isPlaying(const QString& audioUrl) const;
    // The note at audioUrl is being downloaded or handed to the player.
    bool isLoading(const QString& audioUrl) const { return m_loadingUrl == audioUrl; }
    const std::optional<QString>& loadedUrl() const { return m_loadedUrl; }
    std::optional<qint64> totalDuration() const;
    PlayerState playerState() const;

signals:
    void positionChanged(qint64 positionMs);
    void playerStateChanged(const PlayerState& state);

private:
    DmAudioService();

    AudioRecorderPlugin& recorder(const char* method) const;
    // The app's player over the registered native player (made again if that plugin changed).
    AudioPlayer& player();
    void endRecording();
    void stateChanged();
    void onAmplitude(double dbfs);
    QCoro::Task<bool> load(QString audioUrl);
    // The cached file of the note at audioUrl, downloaded first when missing; none when it cannot
    // be had.
    QCoro::Task<std::optional<QString>> noteFile(QString audioUrl);

    std::unique_ptr<AudioPlayer> m_player;
    QPointer<StreamingAudioPlayerPlugin> m_playerPlugin;
    ClockTimer* m_ticks = nullptr;
    QMetaObject::Connection m_levelSubscription;
    QPointer<AudioRecorderPlugin> m_activeRecorder;
    bool m_recording = false;
    bool m_starting = false;
    int m_elapsedSeconds = 0;
    QList<double> m_levels;
    QString m_recordingPath;
    std::optional<QString> m_loadedUrl;
    std::optional<QString> m_loadingUrl;
    std::optional<qint64> m_pendingSeekMs;
    QPointer<QObject> m_owner;
    std::function<void()> m_onState;
    std::function<void(double)> m_onLevel;
};
