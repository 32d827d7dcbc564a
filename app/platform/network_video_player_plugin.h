#pragma once

#include "app/platform/platform_plugin.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

class QWidget;

// One video played from an address: it loads, then plays, pauses and loops, and shows itself in
// a view the page places. Owned by the page that made it.
class NetworkVideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Loads the video until the first frame can be shown. Raises PlatformException when it
    // cannot be played (unreachable, not a video, no decoder).
    virtual QCoro::Task<> initialize() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setLooping(bool looping) = 0;
    // Back to the first frame; playing or paused stays as it was.
    virtual void seekToStart() = 0;
    // To positionMs from the start; playing or paused stays as it was.
    virtual void seekTo(qint64 positionMs) = 0;
    // Where playback is, in milliseconds from the start (0 before it has loaded).
    virtual qint64 position() const = 0;

    virtual bool isInitialized() const = 0;
    virtual bool isPlaying() const = 0;
    // Width over height of the video; 1 before it is known.
    virtual double aspectRatio() const = 0;
    // Where the video is drawn; the player keeps owning it unless the page reparents it.
    virtual QWidget* view() = 0;

signals:
    // Playing, paused or the size changed.
    void changed();
};

// Makes the players of network videos (clips of past calls).
class NetworkVideoPlayerPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/network_video_player";
    using PlatformPlugin::PlatformPlugin;

    virtual std::unique_ptr<NetworkVideoPlayer> create(const QUrl& url) = 0;
};
