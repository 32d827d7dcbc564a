#include "host/media/qt_streaming_audio_player.h"

#include "app/platform/heap_trim.h"
#include "app/platform/platform_exception.h"
#include "host/media/mp3_duration.h"
#include "packages/core/clock/clock.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <utility>

namespace {

// A name for the bytes, so that the decoder can tell the format before it reads them.
QUrl sourceHint(const QString& contentType)
{
    if (contentType == QLatin1String("audio/mpeg"))
        return QUrl(QStringLiteral("memory:audio.mp3"));
    if (contentType == QLatin1String("audio/wav") || contentType == QLatin1String("audio/x-wav"))
        return QUrl(QStringLiteral("memory:audio.wav"));
    return {};
}

// MPEG audio that ends inside its first frame (the speaker primes its player with one): there is
// nothing a decoder could play.
bool holdsNoWholeFrame(const QByteArray& bytes, const QString& contentType)
{
    return contentType == QLatin1String("audio/mpeg") && bytes.size() >= 4
        && static_cast<unsigned char>(bytes[0]) == 0xFF && (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0
        && !Mp3Duration::ofBytes(bytes);
}

} // namespace

QtAudioPlayer::QtAudioPlayer(QObject* parent)
    : PlatformAudioPlayer(parent)
{
    m_loading.complete();
}

QtAudioPlayer::~QtAudioPlayer()
{
    cancelRelease();
    m_loading.complete(QStringLiteral("The player was released"));
    deletePlayer();
}

// QtMultimedia 6.4 reads the media player's freed state when a player is deleted with its source
// still attached (the decoder's pads go while the player is half destroyed), now and then a
// crash: the source goes first, while the player is whole.
void QtAudioPlayer::deletePlayer()
{
    if (!m_player)
        return;
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    delete std::exchange(m_player, nullptr);
}

// The media backend loads tens of megabytes of codecs and plugins, so a screen that may speak
// pays for it only once there is something to hear.
void QtAudioPlayer::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_pipelineInUse.emplace();
    m_output = new QAudioOutput(this);
    m_output->setVolume(m_volume);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::onMediaStatusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &QtAudioPlayer::onError);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 positionMs) {
        // Playback from the start until a waiting seek lands is not where the audio stands.
        if (!m_pendingSeek)
            emit positionChanged(positionMs);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, &QtAudioPlayer::onDurationChanged);
}

void QtAudioPlayer::attachSource()
{
    ensurePlayer();
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    if (m_buffer)
        m_buffer->deleteLater();
    m_buffer = new QBuffer(this);
    m_buffer->setData(m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_player->setSourceDevice(m_buffer, sourceHint(m_contentType));
}

QCoro::Task<std::optional<qint64>> QtAudioPlayer::load(QByteArray bytes, QString contentType)
{
    m_loading.complete(QStringLiteral("Loading interrupted"));
    cancelRelease();
    m_released = false;
    m_reloading = false;
    m_playOnLoad = false;
    m_resumeAt = 0;
    m_pendingSeek.reset();
    m_silent = holdsNoWholeFrame(bytes, contentType);
    if (m_silent) {
        m_bytes.clear();
        if (m_player) {
            m_player->stop();
            m_player->setSourceDevice(nullptr);
            releaseWhenIdle();
        }
        co_return 0;
    }
    m_bytes = bytes;
    m_contentType = contentType;

    Completion loaded;
    m_loading = loaded;
    attachSource();
    onMediaStatusChanged(); // it may already know

    QPointer<QtAudioPlayer> self(this);
    const QString error = co_await loaded;
    if (!error.isEmpty())
        throw PlatformException(QStringLiteral("decode"), error);
    if (!self)
        throw PlatformException(QStringLiteral("abort"), QStringLiteral("The player was released"));
    // The decoder learns the length of a stream from memory only once it plays.
    const qint64 reported = m_player->duration();
    const std::optional<qint64> duration = reported > 0 ? std::optional<qint64>(reported) : Mp3Duration::ofBytes(bytes);
    co_return duration;
}

void QtAudioPlayer::play()
{
    cancelRelease();
    if (m_silent) {
        QTimer::singleShot(0, this, [this] { emit ended(); });
    } else if (m_released) {
        m_released = false;
        m_reloading = true;
        m_playOnLoad = true;
        attachSource();
        onMediaStatusChanged();
    } else if (m_reloading) {
        m_playOnLoad = true;
    } else if (m_player) {
        m_player->play();
    }
}

void QtAudioPlayer::pause()
{
    m_playOnLoad = false;
    // Only audio that plays is paused. QtMultimedia 6.4 pauses a stopped or ended player with a
    // seek from where it stands to the end the pipeline knows, and at the end of a reply it stands
    // past the length the decoder estimated: the seek fails, and GStreamer logs a critical.
    if (m_player && m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    releaseWhenIdle();
}

void QtAudioPlayer::stop()
{
    m_playOnLoad = false;
    m_resumeAt = 0;
    m_pendingSeek.reset();
    if (m_player)
        m_player->stop();
    releaseWhenIdle();
}

void QtAudioPlayer::seek(qint64 positionMs)
{
    if (m_silent)
        return;
    if (m_released || m_reloading)
        m_resumeAt = positionMs;
    else if (m_player)
        seekWithin(positionMs);
}

void QtAudioPlayer::seekWithin(qint64 positionMs)
{
    const qint64 duration = m_player->duration();
    if (duration <= 0) {
        m_pendingSeek = positionMs;
        return;
    }
    m_pendingSeek.reset();
    m_player->setPosition(std::clamp<qint64>(positionMs, 0, duration));
}

void QtAudioPlayer::onDurationChanged(qint64 durationMs)
{
    if (durationMs > 0 && m_pendingSeek)
        seekWithin(*m_pendingSeek);
}

void QtAudioPlayer::setVolume(double volume)
{
    m_volume = static_cast<float>(volume);
    if (m_output)
        m_output->setVolume(m_volume);
}

qint64 QtAudioPlayer::position() const
{
    if (m_silent)
        return 0;
    if (m_released || m_reloading)
        return m_resumeAt;
    if (m_pendingSeek)
        return *m_pendingSeek;
    return m_player ? m_player->position() : 0;
}

void QtAudioPlayer::releaseWhenIdle()
{
    if (!m_player)
        return;
    cancelRelease();
    m_releaseTimer = Clock::instance().schedule(kReleaseIdleMs, this, [this] {
        m_releaseTimer = 0;
        releasePipeline();
    });
}

void QtAudioPlayer::cancelRelease()
{
    if (m_releaseTimer)
        Clock::instance().cancel(std::exchange(m_releaseTimer, 0));
}

void QtAudioPlayer::releasePipeline()
{
    // Not while it plays, and not under a load that waits for it.
    if (!m_player || m_player->playbackState() == QMediaPlayer::PlayingState || !m_loading.isCompleted())
        return;
    if (!m_reloading)
        m_resumeAt = m_pendingSeek.value_or(m_player->position());
    m_pendingSeek.reset();
    deletePlayer();
    m_pipelineInUse.reset();
    delete std::exchange(m_output, nullptr);
    delete std::exchange(m_buffer, nullptr);
    m_reloading = false;
    m_playOnLoad = false;
    m_released = !m_silent && !m_bytes.isEmpty();
    HeapTrim::soon();
}

// A reload goes on from where the released pipeline stood.
void QtAudioPlayer::resumeReload()
{
    if (!std::exchange(m_reloading, false))
        return;
    if (m_resumeAt > 0)
        seekWithin(m_resumeAt);
    if (std::exchange(m_playOnLoad, false))
        m_player->play();
    else
        releaseWhenIdle();
}

void QtAudioPlayer::onMediaStatusChanged()
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        m_loading.complete();
        resumeReload();
        break;
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::StalledMedia:
        m_loading.complete();
        emit bufferingChanged(true);
        break;
    case QMediaPlayer::BufferedMedia:
        m_loading.complete();
        emit bufferingChanged(false);
        resumeReload();
        break;
    case QMediaPlayer::EndOfMedia:
        emit ended();
        releaseWhenIdle();
        break;
    case QMediaPlayer::InvalidMedia:
        if (!m_loading.isCompleted())
            m_loading.complete(QStringLiteral("The audio could not be decoded"));
        else
            emit failed(QStringLiteral("The audio could not be decoded"));
        break;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
        break;
    }
}

void QtAudioPlayer::onError()
{
    const QString message
        = m_player->errorString().isEmpty() ? QStringLiteral("Playback failed") : m_player->errorString();
    if (!m_loading.isCompleted())
        m_loading.complete(message);
    else
        emit failed(message);
}

QtStreamingAudioPlayer::QtStreamingAudioPlayer(QObject* parent)
    : StreamingAudioPlayerPlugin(QString::fromLatin1(kChannel), parent)
{
}

std::unique_ptr<PlatformAudioPlayer> QtStreamingAudioPlayer::createPlayer()
{
    return std::make_unique<QtAudioPlayer>();
}
