#pragma once

#include "app/platform/short_sound_player_plugin.h"

// Short sounds through QSoundEffect: uncompressed audio played with little latency, each sound
// on an effect of its own that goes once it has played.
class QtShortSoundPlayer final : public ShortSoundPlayerPlugin {
    Q_OBJECT
public:
    // A sound that has not loaded after this long is given up.
    static constexpr qint64 kLoadTimeoutMs = 3000;
    // No short sound plays longer.
    static constexpr qint64 kMaxSoundMs = 10000;

    explicit QtShortSoundPlayer(QObject* parent = nullptr);
    QCoro::Task<> play(QString resourcePath) override;
};
