#pragma once

#include "app/platform/platform_plugin.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// One native player: decodes audio held in memory and plays it. It keeps no play state of its own
// beyond what the platform reports; AudioPlayer builds the app's player semantics on it.
class PlatformAudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces the source and resolves, with the duration in milliseconds when the decoder can
    // tell it, once the audio can play. Raises PlatformException when the bytes do not decode.
    virtual QCoro::Task<std::optional<qint64>> load(QByteArray bytes, QString contentType) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops and rewinds; the source stays loaded.
    virtual void stop() = 0;
    // Moves to positionMs within the loaded source, playing or not.
    virtual void seek(qint64 positionMs) = 0;
    virtual void setVolume(double volume) = 0;
    virtual qint64 position() const = 0;

signals:
    void positionChanged(qint64 positionMs);
    void bufferingChanged(bool buffering);
    // Playback reached the end of the media.
    void ended();
    // Playback failed; the player no longer plays.
    void failed(const QString& message);
};

// The streaming audio player: hands out native players, one per owner.
class StreamingAudioPlayerPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/streaming_audio_player";
    using PlatformPlugin::PlatformPlugin;

    virtual std::unique_ptr<PlatformAudioPlayer> createPlayer() = 0;
};
