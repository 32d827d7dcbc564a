#pragma once

#include "app/platform/platform_plugin.h"

#include <QString>

#include <QCoro/QCoroTask>

// Plays a short sound of the app's own (a cue such as the matchmaking ping) once, from a resource
// path (":/assets/sounds/..."). Fire and forget: the sound plays to its end on its own.
class ShortSoundPlayerPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/short_sound_player";
    using PlatformPlugin::PlatformPlugin;

    // Completes once the sound has started; raises PlatformException when it cannot be played
    // (an unreadable sound, no audio output).
    virtual QCoro::Task<> play(QString resourcePath) = 0;
};
