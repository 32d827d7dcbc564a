#pragma once

#include "app/platform/streaming_audio_player_plugin.h"
#include "packages/core/clock/clock.h"

#include <QList>
#include <QPointer>

#include <functional>

class FakeAudioPlayerPlugin;

// A native player that decodes nothing: it takes bytes that start as MP3 does (an ID3 tag or an
// MPEG frame sync) and refuses anything else, reports the duration its plugin gives, and plays on
// the clock seam, reaching the end when that much virtual time has passed.
class FakePlatformAudioPlayer final : public PlatformAudioPlayer {
    Q_OBJECT
public:
    explicit FakePlatformAudioPlayer(FakeAudioPlayerPlugin& plugin);
    ~FakePlatformAudioPlayer() override;

    QCoro::Task<std::optional<qint64>> load(QByteArray bytes, QString contentType) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionMs) override;
    void setVolume(double volume) override { m_volume = volume; }
    qint64 position() const override;

    static bool looksLikeMp3(const QByteArray& bytes);

    // What the app did.
    QList<QByteArray> loaded() const { return m_loaded; }
    bool isPlaying() const { return m_playing; }
    double volume() const { return m_volume; }
    int playCalls() const { return m_playCalls; }

    // What the platform does.
    void finish();
    void fail(const QString& message);
    void reportPosition(qint64 positionMs);

private:
    void scheduleEnd();
    void cancelEnd();

    FakeAudioPlayerPlugin& m_plugin;
    QList<QByteArray> m_loaded;
    std::optional<qint64> m_duration;
    bool m_playing = false;
    qint64 m_positionMs = 0;
    qint64 m_startedAtMs = 0;
    double m_volume = 1.0;
    int m_playCalls = 0;
    Clock::TimerId m_end = 0;
};

// The streaming audio player of tests. install() registers one in the plugin registry.
class FakeAudioPlayerPlugin final : public StreamingAudioPlayerPlugin {
    Q_OBJECT
public:
    FakeAudioPlayerPlugin();

    static FakeAudioPlayerPlugin& install();

    std::unique_ptr<PlatformAudioPlayer> createPlayer() override;

    // The duration the decoder reports for bytes; 3 s unless a test says otherwise.
    std::function<std::optional<qint64>(const QByteArray&)> durationFor;
    // When set, stop() raises PlatformException with this text.
    QString stopError;

    QList<FakePlatformAudioPlayer*> players() const;
    // Every player created so far, released ones included.
    int createdPlayers() const { return int(m_players.size()); }
    FakePlatformAudioPlayer* lastPlayer() const;

private:
    QList<QPointer<FakePlatformAudioPlayer>> m_players;
};
