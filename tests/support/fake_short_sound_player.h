#pragma once

#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/short_sound_player_plugin.h"

#include <QStringList>

#include <memory>

// The short-sound player for tests: records each sound it was asked to play, or refuses as a
// platform without audio output does.
class FakeShortSoundPlayer final : public ShortSoundPlayerPlugin {
    Q_OBJECT
public:
    explicit FakeShortSoundPlayer(QObject* parent = nullptr)
        : ShortSoundPlayerPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    // Registers a new player in place of any earlier one; the registry owns it.
    static FakeShortSoundPlayer* install()
    {
        auto player = std::make_unique<FakeShortSoundPlayer>();
        FakeShortSoundPlayer* raw = player.get();
        PluginRegistry::instance().registerPlugin(std::move(player));
        return raw;
    }

    bool refuses = false;
    QStringList played;

    QCoro::Task<> play(QString resourcePath) override
    {
        if (refuses)
            throw PlatformException(QStringLiteral("error"), QStringLiteral("no audio output"));
        played << resourcePath;
        co_return;
    }
};
