#include "tests/support/fake_audio_player.h"

#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"

FakePlatformAudioPlayer::FakePlatformAudioPlayer(FakeAudioPlayerPlugin& plugin)
    : m_plugin(plugin)
{
}

FakePlatformAudioPlayer::~FakePlatformAudioPlayer()
{
    cancelEnd();
}

bool FakePlatformAudioPlayer::looksLikeMp3(const QByteArray& bytes)
{
    if (bytes.startsWith("ID3"))
        return true;
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0;
}

QCoro::Task<std::optional<qint64>> FakePlatformAudioPlayer::load(QByteArray bytes, QString)
{
    cancelEnd();
    m_playing = false;
    m_positionMs = 0;
    m_loaded.append(bytes);
    if (!looksLikeMp3(bytes))
        throw PlatformException(QStringLiteral("decode"), QStringLiteral("The audio could not be decoded"));
    m_duration = m_plugin.durationFor ? m_plugin.durationFor(bytes) : std::optional<qint64>(3000);
    co_return m_duration;
}

void FakePlatformAudioPlayer::play()
{
    ++m_playCalls;
    if (m_playing)
        return;
    m_playing = true;
    m_startedAtMs = Clock::instance().monotonicMs();
    scheduleEnd();
}

void FakePlatformAudioPlayer::pause()
{
    if (!m_playing)
        return;
    m_positionMs = position();
    m_playing = false;
    cancelEnd();
}

void FakePlatformAudioPlayer::stop()
{
    if (!m_plugin.stopError.isEmpty())
        throw PlatformException(QStringLiteral("stop"), m_plugin.stopError);
    cancelEnd();
    m_playing = false;
    m_positionMs = 0;
}

void FakePlatformAudioPlayer::seek(qint64 positionMs)
{
    m_positionMs = m_duration ? std::min(positionMs, *m_duration) : positionMs;
    m_startedAtMs = Clock::instance().monotonicMs();
    if (m_playing)
        scheduleEnd();
}

qint64 FakePlatformAudioPlayer::position() const
{
    qint64 at = m_positionMs;
    if (m_playing)
        at += Clock::instance().monotonicMs() - m_startedAtMs;
    return m_duration ? std::min(at, *m_duration) : at;
}

void FakePlatformAudioPlayer::finish()
{
    cancelEnd();
    m_positionMs = m_duration.value_or(position());
    m_playing = false;
    emit ended();
}

void FakePlatformAudioPlayer::fail(const QString& message)
{
    cancelEnd();
    m_playing = false;
    emit failed(message);
}

void FakePlatformAudioPlayer::reportPosition(qint64 positionMs)
{
    emit positionChanged(positionMs);
}

void FakePlatformAudioPlayer::scheduleEnd()
{
    cancelEnd();
    if (!m_duration)
        return;
    const qint64 remaining = std::max<qint64>(0, *m_duration - m_positionMs);
    m_end = Clock::instance().schedule(remaining, this, [this] {
        m_end = 0;
        finish();
    });
}

void FakePlatformAudioPlayer::cancelEnd()
{
    if (m_end != 0)
        Clock::instance().cancel(m_end);
    m_end = 0;
}

FakeAudioPlayerPlugin::FakeAudioPlayerPlugin()
    : StreamingAudioPlayerPlugin(QString::fromLatin1(kChannel))
    , durationFor([](const QByteArray&) { return std::optional<qint64>(3000); })
{
}

FakeAudioPlayerPlugin& FakeAudioPlayerPlugin::install()
{
    auto plugin = std::make_unique<FakeAudioPlayerPlugin>();
    FakeAudioPlayerPlugin& ref = *plugin;
    PluginRegistry::instance().registerPlugin(std::move(plugin));
    return ref;
}

std::unique_ptr<PlatformAudioPlayer> FakeAudioPlayerPlugin::createPlayer()
{
    auto player = std::make_unique<FakePlatformAudioPlayer>(*this);
    m_players.append(player.get());
    return player;
}

QList<FakePlatformAudioPlayer*> FakeAudioPlayerPlugin::players() const
{
    QList<FakePlatformAudioPlayer*> alive;
    for (const auto& player : m_players) {
        if (player)
            alive.append(player.data());
    }
    return alive;
}

FakePlatformAudioPlayer* FakeAudioPlayerPlugin::lastPlayer() const
{
    const QList<FakePlatformAudioPlayer*> alive = players();
    return alive.isEmpty() ? nullptr : alive.constLast();
}
