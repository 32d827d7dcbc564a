#pragma once

#include "app/platform/platform_plugin.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

// The system audio session (category, activation) that some platforms require before recording
// or playing.
class AudioSessionPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/audio_session";
    using PlatformPlugin::PlatformPlugin;

    // Keys of configure()'s map: the category ("playback", "playAndRecord") with its options
    // ("mixWithOthers", "duckOthers", "allowBluetooth", "defaultToSpeaker") and its mode
    // ("spokenAudio", "defaultMode"); where the platform has audio attributes, the content type
    // ("music", "speech"), the usage ("media", "voiceCommunication") and the focus request
    // ("gain", "gainTransientExclusive").
    static constexpr auto kCategory = "category";
    static constexpr auto kCategoryOptions = "categoryOptions";
    static constexpr auto kMode = "mode";
    static constexpr auto kContentType = "contentType";
    static constexpr auto kUsage = "usage";
    static constexpr auto kFocusGain = "focusGain";

    // Both raise PlatformException where the platform has no such session.
    virtual QCoro::Task<> configure(QVariantMap configuration) = 0;
    virtual QCoro::Task<bool> setActive(bool active) = 0;
};
