#pragma once

#include "app/platform/network_video_player_plugin.h"

#include <QPointer>

class QMediaPlayer;
class QVideoWidget;

// A network video on QtMultimedia (GStreamer underneath): QMediaPlayer drawing into a
// QVideoWidget.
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
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override;
    double aspectRatio() const override;
    QWidget* view() override;

private:
    QUrl m_url;
    QMediaPlayer* m_player = nullptr;
    QPointer<QVideoWidget> m_view;
    bool m_initialized = false;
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
