#include "host/plugins/qt_network_video_player.h"

#include "app/platform/platform_exception.h"

#include <QMediaPlayer>
#include <QVideoSink>
#include <QVideoWidget>

#include <QCoro/QCoroSignal>

#include <memory>

QtNetworkVideoPlayer::QtNetworkVideoPlayer(QUrl url, QObject* parent)
    : NetworkVideoPlayer(parent)
    , m_url(std::move(url))
    , m_player(new QMediaPlayer(this))
    , m_view(new QVideoWidget)
{
    m_player->setVideoOutput(m_view.data());
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &NetworkVideoPlayer::changed);
    // Queued: the sink reports a new size while holding its own lock, and a page that hears of it
    // asks the sink for that size (aspectRatio) at once, which would wait on that lock for ever.
    connect(m_view->videoSink(), &QVideoSink::videoSizeChanged, this, &NetworkVideoPlayer::changed,
        Qt::QueuedConnection);
}

QtNetworkVideoPlayer::~QtNetworkVideoPlayer()
{
    m_player->stop();
    // A view the page did not take goes with the player.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

QCoro::Task<> QtNetworkVideoPlayer::initialize()
{
    QPointer<QtNetworkVideoPlayer> self(this);
    // Either the media loads, or it fails, or loading takes too long.
    m_player->setSource(m_url);
    const auto settled = [this] {
        const auto status = m_player->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
            || status == QMediaPlayer::InvalidMedia || m_player->error() != QMediaPlayer::NoError;
    };
    // Waits on the media backend itself (real time): each step ends at a status change or after
    // kStepMs, so a backend that never answers still ends the wait.
    constexpr qint64 kStepMs = 250;
    for (qint64 waited = 0; self && !settled() && waited < kLoadTimeoutMs; waited += kStepMs)
        co_await qCoro(m_player, &QMediaPlayer::mediaStatusChanged, std::chrono::milliseconds(kStepMs));
    if (!self)
        co_return;
    if (m_player->error() != QMediaPlayer::NoError || m_player->mediaStatus() == QMediaPlayer::InvalidMedia)
        throw PlatformException(QStringLiteral("video_error"),
            m_player->errorString().isEmpty() ? QStringLiteral("The video cannot be played") : m_player->errorString());
    if (!settled())
        throw PlatformException(QStringLiteral("video_timeout"), QStringLiteral("The video did not load in time"));
    m_initialized = true;
    emit changed();
}

void QtNetworkVideoPlayer::play()
{
    m_player->play();
}

void QtNetworkVideoPlayer::pause()
{
    m_player->pause();
}

void QtNetworkVideoPlayer::seekToStart()
{
    m_player->setPosition(0);
}

void QtNetworkVideoPlayer::setLooping(bool looping)
{
    m_player->setLoops(looping ? QMediaPlayer::Infinite : 1);
}

bool QtNetworkVideoPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

double QtNetworkVideoPlayer::aspectRatio() const
{
    const QSize size = m_view ? m_view->videoSink()->videoSize() : QSize();
    return size.isEmpty() ? 1.0 : double(size.width()) / size.height();
}

QWidget* QtNetworkVideoPlayer::view()
{
    return m_view.data();
}

std::unique_ptr<NetworkVideoPlayer> QtNetworkVideoPlayerPlugin::create(const QUrl& url)
{
    return std::make_unique<QtNetworkVideoPlayer>(url);
}
