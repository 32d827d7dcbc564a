/*
 * Plays a bundled sound through the registered short-sound plugin, as a coroutine that logs
 * errors.
 */
#include "app/features/connect/party_ping.h"

#include "app/platform/plugin_registry.h"
#include "app/platform/short_sound_player_plugin.h"
#include "app/utils/exception_text.h"

#include <QDebug>

namespace PartyPing {

QCoro::Task<> play()
{
    try {
        // The lookup sits inside the try as well, so an exception from it is logged like one from
        // playback.
        ShortSoundPlayerPlugin& player
            = PluginRegistry::instance().require<ShortSoundPlayerPlugin>(QStringLiteral("play"));
        co_await player.play(QStringLiteral(":/assets/sounds/matchmaking_ping.wav"));
    } catch (...) {
        qDebug().noquote() << "[PartyLobby] Ping failed:" << exceptionText(std::current_exception());
    }
}

} // namespace PartyPing
