#include "host/media/qt_network_video_player.h"

#include "app/platform/heap_trim.h"
#include "app/platform/platform_exception.h"
#include "host/media/video_frame_pixels.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Where the player's thread leaves its newest picture for the view.
struct VideoFrameMailbox {
    QMutex mutex;
    // At the video's own size: the view scales it as it paints, only where it shows.
    QImage picture;
    // A frameReady is on its way and has not been taken yet.
    bool announced = false;
};

// Lives on its player's thread: owns the media player, its sink and audio output, and converts
// the newest frame for the view.
class VideoPlayerWorker : public QObject {
    Q_OBJECT
public:
    explicit VideoPlayerWorker(std::shared_ptr<VideoFrameMailbox> mailbox)
        : m_mailbox(std::move(mailbox))
    {
    }
    ~VideoPlayerWorker() override
    {
        if (m_player)
            m_player->stop();
    }

    void load(const QUrl& url)
    {
        m_player = new QMediaPlayer(this);
        auto* sink = new QVideoSink(this);
        m_player->setVideoSink(sink);
        m_player->setAudioOutput(new QAudioOutput(this));
        m_player->setLoops(m_loops);
        connect(sink, &QVideoSink::videoFrameChanged, this, &VideoPlayerWorker::frameArrived);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &VideoPlayerWorker::checkSettled);
        connect(m_player, &QMediaPlayer::errorOccurred, this, &VideoPlayerWorker::checkSettled);
        connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPlayerWorker::positionChanged);
        m_player->setSource(url);
        checkSettled();
    }
    void play()
    {
        if (m_player)
            m_player->play();
    }
    void pause()
    {
        if (m_player)
            m_player->pause();
    }
    void seekTo(qint64 positionMs)
    {
        if (m_player)
            m_player->setPosition(positionMs);
    }
    void setLooping(bool looping)
    {
        m_loops = looping ? QMediaPlayer::Infinite : 1;
        if (m_player)
            m_player->setLoops(m_loops);
    }

signals:
    // Loading ended: an empty failure means the first frame can be shown.
    void loadSettled(const QString& failure);
    void videoSizeChanged(QSize size);
    void positionChanged(qint64 positionMs);
    void frameReady();

private:
    void checkSettled()
    {
        if (m_settled)
            return;
        const auto status = m_player->mediaStatus();
        const bool failed = m_player->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia;
        if (!failed && status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia)
            return;
        m_settled = true;
        emit loadSettled(!failed ? QString()
                : m_player->errorString().isEmpty() ? QStringLiteral("The video cannot be played")
                                                    : m_player->errorString());
    }

    // The sink reports under its own lock: the frame is only kept here and converted on the next
    // turn, which also drops frames the conversion could not keep up with.
    void frameArrived(const QVideoFrame& frame)
    {
        m_pending = frame;
        if (std::exchange(m_conversionQueued, true))
            return;
        QMetaObject::invokeMethod(this, &VideoPlayerWorker::convertPending, Qt::QueuedConnection);
    }

    void convertPending()
    {
        m_conversionQueued = false;
        QVideoFrame frame = std::exchange(m_pending, QVideoFrame());
        if (!frame.isValid())
            return;
        if (frame.size() != m_videoSize) {
            m_videoSize = frame.size();
            emit videoSizeChanged(m_videoSize);
        }
        QImage& picture = freeBuffer(frame.size());
        if (!VideoFramePixels::paint(frame, picture)) {
            QPainter painter(&picture);
            frame.paint(&painter, picture.rect(), { Qt::black, Qt::IgnoreAspectRatio });
        }
        bool announce = false;
        {
            QMutexLocker lock(&m_mailbox->mutex);
            m_mailbox->picture = picture;
            announce = !std::exchange(m_mailbox->announced, true);
        }
        if (announce)
            emit frameReady();
    }

    // A picture of that size no one else holds: painted into again rather than allocated for
    // every frame.
    QImage& freeBuffer(QSize size)
    {
        for (QImage& buffer : m_buffers) {
            if (buffer.size() == size && buffer.isDetached())
                return buffer;
        }
        m_buffers.erase(std::remove_if(m_buffers.begin(), m_buffers.end(),
                            [&](const QImage& buffer) { return buffer.size() != size; }),
            m_buffers.end());
        m_buffers.push_back(QImage(size, QImage::Format_RGB32));
        return m_buffers.back();
    }

    std::shared_ptr<VideoFrameMailbox> m_mailbox;
    QMediaPlayer* m_player = nullptr;
    int m_loops = 1;
    bool m_settled = false;
    QVideoFrame m_pending;
    bool m_conversionQueued = false;
    QSize m_videoSize;
    std::vector<QImage> m_buffers;
};

namespace {

// Paints the newest picture scaled to fill it; black before the first.
class VideoFrameView final : public QWidget {
public:
    explicit VideoFrameView(std::shared_ptr<VideoFrameMailbox> mailbox)
        : m_mailbox(std::move(mailbox))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // On the GUI thread, when the worker announced a picture.
    void takePicture()
    {
        QMutexLocker lock(&m_mailbox->mutex);
        m_mailbox->announced = false;
        m_picture = std::exchange(m_mailbox->picture, QImage());
        lock.unlock();
        update();
    }

    // The player has gone: its last frame is not kept for a page that may live on.
    void dropPicture()
    {
        m_picture = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_picture.isNull()) {
            p.fillRect(rect(), Qt::black);
            return;
        }
        // A page shows only part of a view that covers it; only that part is scaled.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_picture);
    }

private:
    std::shared_ptr<VideoFrameMailbox> m_mailbox;
    QImage m_picture;
};

// The players' threads still running: waited for before the application goes, so no media
// player outlives it.
QList<QPointer<QThread>>& playerThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

void finishPlayerThreads()
{
    for (const QPointer<QThread>& thread : std::exchange(playerThreads(), {})) {
        if (!thread)
            continue;
        thread->quit();
        thread->wait();
        delete thread.data();
    }
}

void trackPlayerThread(QThread* thread)
{
    static const bool registered = [] {
        qAddPostRoutine(finishPlayerThreads);
        return true;
    }();
    Q_UNUSED(registered);
    auto& threads = playerThreads();
    threads.removeAll(nullptr);
    threads << thread;
}

} // namespace

QtNetworkVideoPlayer::QtNetworkVideoPlayer(QUrl url, QObject* parent)
    : NetworkVideoPlayer(parent)
    , m_url(std::move(url))
    , m_mailbox(std::make_shared<VideoFrameMailbox>())
{
    // The media backend and its device monitor come up on the GUI thread, whose event loop runs
    // as long as the app, rather than on a player's thread that ends with the player.
    static const bool backendUp = [] {
        QMediaDevices::defaultAudioOutput();
        return true;
    }();
    Q_UNUSED(backendUp);
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("talvio-video"));
    m_worker = new VideoPlayerWorker(m_mailbox);
    m_worker->moveToThread(thread);
    // The worker, and with it the media player, goes on its own thread once that stops.
    connect(thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(m_worker, &VideoPlayerWorker::loadSettled, this, [this](const QString& failure) {
        m_loadSettled = true;
        m_loadFailure = failure;
        emit changed();
    });
    connect(m_worker, &VideoPlayerWorker::videoSizeChanged, this, [this](QSize size) {
        m_videoSize = size;
        emit changed();
    });
    connect(
        m_worker, &VideoPlayerWorker::positionChanged, this, [this](qint64 positionMs) { m_position = positionMs; });
    connect(m_worker, &VideoPlayerWorker::frameReady, this, &QtNetworkVideoPlayer::takeFrame);
    trackPlayerThread(thread);
    thread->start();
    m_thread = thread;
    m_view = new VideoFrameView(m_mailbox);
}

QtNetworkVideoPlayer::~QtNetworkVideoPlayer()
{
    // Stopping waits on the media pipeline: it happens on the player's thread. What the pipeline
    // freed there goes back to the system once it is down.
    if (m_thread)
        m_thread->quit();
    HeapTrim::soon();
    // A view the page did not take goes with the player; one it took keeps no frame.
    if (m_view && !m_view->parent())
        delete m_view.data();
    else if (auto* view = static_cast<VideoFrameView*>(m_view.data()))
        view->dropPicture();
}

QCoro::Task<> QtNetworkVideoPlayer::initialize()
{
    QPointer<QtNetworkVideoPlayer> self(this);
    if (m_thread)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, url = m_url] { worker->load(url); }, Qt::QueuedConnection);
    // Either the media loads, or it fails, or loading takes too long (real time: it waits on the
    // media backend itself).
    QElapsedTimer waited;
    waited.start();
    while (self && !m_loadSettled && waited.elapsed() < kLoadTimeoutMs)
        co_await qCoro(this, &NetworkVideoPlayer::changed, std::chrono::milliseconds(kLoadTimeoutMs - waited.elapsed()));
    if (!self)
        co_return;
    if (!m_loadFailure.isEmpty())
        throw PlatformException(QStringLiteral("video_error"), m_loadFailure);
    if (!m_loadSettled)
        throw PlatformException(QStringLiteral("video_timeout"), QStringLiteral("The video did not load in time"));
    m_initialized = true;
    emit changed();
}

void QtNetworkVideoPlayer::play()
{
    m_playing = true;
    if (m_thread)
        QMetaObject::invokeMethod(m_worker, &VideoPlayerWorker::play, Qt::QueuedConnection);
    notifyChanged();
}

void QtNetworkVideoPlayer::pause()
{
    m_playing = false;
    if (m_thread)
        QMetaObject::invokeMethod(m_worker, &VideoPlayerWorker::pause, Qt::QueuedConnection);
    notifyChanged();
}

void QtNetworkVideoPlayer::seekToStart()
{
    seekTo(0);
}

void QtNetworkVideoPlayer::seekTo(qint64 positionMs)
{
    m_position = positionMs;
    if (m_thread)
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, positionMs] { worker->seekTo(positionMs); }, Qt::QueuedConnection);
}

void QtNetworkVideoPlayer::setLooping(bool looping)
{
    if (m_thread)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, looping] { worker->setLooping(looping); }, Qt::QueuedConnection);
}

double QtNetworkVideoPlayer::aspectRatio() const
{
    return m_videoSize.isEmpty() ? 1.0 : double(m_videoSize.width()) / m_videoSize.height();
}

QWidget* QtNetworkVideoPlayer::view()
{
    return m_view.data();
}

// As a media player reports its state: after the call, not inside it.
void QtNetworkVideoPlayer::notifyChanged()
{
    if (std::exchange(m_changePending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

void QtNetworkVideoPlayer::takeFrame()
{
    if (auto* view = static_cast<VideoFrameView*>(m_view.data()))
        view->takePicture();
}

std::unique_ptr<NetworkVideoPlayer> QtNetworkVideoPlayerPlugin::create(const QUrl& url)
{
    return std::make_unique<QtNetworkVideoPlayer>(url);
}

#include "qt_network_video_player.moc"
