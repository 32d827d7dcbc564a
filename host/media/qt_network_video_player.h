#pragma once

#include "app/platform/heap_trim.h"
#include "app/platform/network_video_player_plugin.h"

#include <QPointer>
#include <QSize>

#include <memory>

class QThread;
class QWidget;
class VideoPlayerWorker;
struct VideoFrameMailbox;

// A network video on QtMultimedia (GStreamer underneath). The media player lives on a thread of
// its own: GStreamer's video sink hands each frame to the player's thread and waits for it, so a
// pause, seek or stop issued on the thread that must also take the frame stalls it for up to
// 300 ms. Here those waits fall on the player's thread, which also converts the frames; the GUI
// thread only paints them.
class QtNetworkVideoPlayer final : public NetworkVideoPlayer {
    Q_OBJECT
public:
    // How long loading may take before the video counts as unplayable.
    static constexpr qint64 kLoadTimeoutMs = 20'000;

    explicit QtNetworkVideoPlayer(QUrl url, QObject* parent = nullptr);
    ~QtNetworkVideoPlayer() override;

    QCoro::Task<> initialize() override;
    void play() override;
    void pause() override;
    void setLooping(bool looping) override;
    void seekToStart() override;
    void seekTo(qint64 positionMs) override;
    qint64 position() const override { return m_position; }
    bool isInitialized() const override { return m_initialized; }
    // What the player was last told: a play or pause takes effect on the player's thread.
    bool isPlaying() const override { return m_playing; }
    double aspectRatio() const override;
    QWidget* view() override;

private:
    void notifyChanged();
    void takeFrame();

    QUrl m_url;
    QPointer<QThread> m_thread;
    HeapTrim::InUse m_pipelineInUse;
    VideoPlayerWorker* m_worker = nullptr;
    std::shared_ptr<VideoFrameMailbox> m_mailbox;
    QPointer<QWidget> m_view;
    QSize m_videoSize;
    // The media player's last reported position (it reports on its own thread), or the last seek.
    qint64 m_position = 0;
    bool m_initialized = false;
    bool m_playing = false;
    bool m_loadSettled = false;
    QString m_loadFailure;
    bool m_changePending = false;
};

class QtNetworkVideoPlayerPlugin final : public NetworkVideoPlayerPlugin {
    Q_OBJECT
public:
    QtNetworkVideoPlayerPlugin()
        : NetworkVideoPlayerPlugin(QString::fromLatin1(kChannel))
    {
    }
    std::unique_ptr<NetworkVideoPlayer> create(const QUrl& url) override;
};
