#include "host/plugins/qt_streaming_audio_player.h"

#include "app/platform/platform_exception.h"
#include "host/plugins/mp3_duration.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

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
    m_loading.complete(QStringLiteral("The player was released"));
    if (m_player)
        m_player->stop();
}

// The media backend loads tens of megabytes of codecs and plugins, so a screen that may speak
// pays for it only once there is something to hear.
void QtAudioPlayer::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_output->setVolume(m_volume);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::onMediaStatusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &QtAudioPlayer::onError);
    connect(m_player, &QMediaPlayer::positionChanged, this, &PlatformAudioPlayer::positionChanged);
}

QCoro::Task<std::optional<qint64>> QtAudioPlayer::load(QByteArray bytes, QString contentType)
{
    m_loading.complete(QStringLiteral("Loading interrupted"));
    m_silent = holdsNoWholeFrame(bytes, contentType);
    if (m_silent) {
        if (m_player) {
            m_player->stop();
            m_player->setSourceDevice(nullptr);
        }
        co_return 0;
    }
    ensurePlayer();
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    if (m_buffer)
        m_buffer->deleteLater();
    m_buffer = new QBuffer(this);
    m_buffer->setData(bytes);
    m_buffer->open(QIODevice::ReadOnly);

    Completion loaded;
    m_loading = loaded;
    m_player->setSourceDevice(m_buffer, sourceHint(contentType));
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
    if (m_silent)
        QTimer::singleShot(0, this, [this] { emit ended(); });
    else if (m_player)
        m_player->play();
}

void QtAudioPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void QtAudioPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

void QtAudioPlayer::seek(qint64 positionMs)
{
    if (m_player && !m_silent)
        m_player->setPosition(positionMs);
}

void QtAudioPlayer::setVolume(double volume)
{
    m_volume = static_cast<float>(volume);
    if (m_output)
        m_output->setVolume(m_volume);
}

qint64 QtAudioPlayer::position() const
{
    return m_player && !m_silent ? m_player->position() : 0;
}

void QtAudioPlayer::onMediaStatusChanged()
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        m_loading.complete();
        break;
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::StalledMedia:
        m_loading.complete();
        emit bufferingChanged(true);
        break;
    case QMediaPlayer::BufferedMedia:
        m_loading.complete();
        emit bufferingChanged(false);
        break;
    case QMediaPlayer::EndOfMedia:
        emit ended();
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
