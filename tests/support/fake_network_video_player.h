#pragma once

#include "app/platform/network_video_player_plugin.h"
#include "app/platform/platform_exception.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroSignal>

// A video player for tests: loads at once or fails as the test says, and records what the page
// asked of it. The test machines decode no video.
class FakeNetworkVideoPlayer final : public NetworkVideoPlayer {
    Q_OBJECT
public:
    explicit FakeNetworkVideoPlayer(QUrl url, QString failure, bool held = false)
        : url(std::move(url))
        , m_failure(std::move(failure))
        , m_view(new QWidget)
        , m_held(held)
    {
    }
    ~FakeNetworkVideoPlayer() override
    {
        if (m_view && !m_view->parent())
            delete m_view.data();
    }

    QUrl url;
    bool looping = false;
    int plays = 0;
    int pauses = 0;
    int seeks = 0;
    // Where the video plays: the test moves it on; a seek sets it.
    qint64 playedMs = 0;
    QList<qint64> seeksTo;

    // A held player finishes loading here.
    void release()
    {
        m_held = false;
        emit released();
    }

    QCoro::Task<> initialize() override
    {
        if (m_held)
            co_await qCoro(this, &FakeNetworkVideoPlayer::released);
        if (!m_failure.isEmpty())
            throw PlatformException(QStringLiteral("video_error"), m_failure);
        m_initialized = true;
        co_return;
    }
    void play() override
    {
        ++plays;
        m_playing = true;
        emit changed();
    }
    void pause() override
    {
        ++pauses;
        m_playing = false;
        emit changed();
    }
    void setLooping(bool on) override { looping = on; }
    void seekToStart() override
    {
        ++seeks;
        playedMs = 0;
    }
    void seekTo(qint64 positionMs) override
    {
        seeksTo << positionMs;
        playedMs = positionMs;
    }
    qint64 position() const override { return playedMs; }
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override { return m_playing; }
    double aspectRatio() const override { return 16.0 / 9.0; }
    QWidget* view() override { return m_view.data(); }

signals:
    void released();

private:
    QString m_failure;
    QPointer<QWidget> m_view;
    bool m_held;
    bool m_initialized = false;
    bool m_playing = false;
};

class FakeNetworkVideoPlayerPlugin final : public NetworkVideoPlayerPlugin {
    Q_OBJECT
public:
    FakeNetworkVideoPlayerPlugin()
        : NetworkVideoPlayerPlugin(QString::fromLatin1(kChannel))
    {
    }
    // Non-empty: every player made from now on fails to load with it.
    QString failure;
    // Set: players made from now on load only when released.
    bool holdLoading = false;
    QPointer<FakeNetworkVideoPlayer> last;
    int created = 0;

    std::unique_ptr<NetworkVideoPlayer> create(const QUrl& url) override
    {
        ++created;
        auto player = std::make_unique<FakeNetworkVideoPlayer>(url, failure, holdLoading);
        last = player.get();
        return player;
    }
};
