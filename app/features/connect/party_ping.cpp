#include "app/features/connect/party_ping.h"

#include "app/platform/audio_player.h"
#include "app/services/my_audio_source.h"
#include "app/utils/exception_text.h"

#include <QDebug>
#include <QFile>
#include <QPointer>

namespace {

QCoro::Task<> playToEndAndRelease(QPointer<AudioPlayer> player)
{
    try {
        if (player)
            co_await player->play();
    } catch (...) {
        qDebug().noquote() << "[PartyLobby] Ping playback failed:" << exceptionText(std::current_exception());
    }
    if (player)
        player->deleteLater();
}

} // namespace

namespace PartyPing {

QCoro::Task<> play()
{
    QPointer<AudioPlayer> player = new AudioPlayer;
    try {
        QFile file(QStringLiteral(":/assets/sounds/matchmaking_ping.wav"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the ping sound is missing");
        co_await player->setAudioSource(std::make_shared<MyAudioSource>(file.readAll()));
    } catch (...) {
        qDebug().noquote() << "[PartyLobby] Ping failed:" << exceptionText(std::current_exception());
        if (player)
            player->deleteLater();
        co_return;
    }
    // Not awaited: the lobby goes on while the sound plays.
    playToEndAndRelease(player);
}

} // namespace PartyPing
