#pragma once

#include "app/platform/platform_plugin.h"

#include <QString>

#include <QCoro/QCoroTask>

// How the device recogniser is asked to listen.
struct SpeechListenOptions {
    enum class ListenMode { dictation, search, confirmation };

    // Empty: the system's language.
    QString localeId;
    // Report words while they are still being recognised, not only at the end.
    bool partialResults = true;
    ListenMode listenMode = ListenMode::dictation;
    // The recogniser stops listening by itself after this long; 0 leaves it to the recogniser.
    int listenForSeconds = 0;
    // Recognition may leave the device.
    bool onDevice = false;
    bool enableHapticFeedback = false;
    bool autoPunctuation = false;

    bool operator==(const SpeechListenOptions&) const = default;
};

// The device's own speech recogniser for dictation.
class SpeechRecognizerPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/speech_to_text";
    using PlatformPlugin::PlatformPlugin;

    // False when the device has no recogniser.
    virtual QCoro::Task<bool> initialize() = 0;
    virtual bool isAvailable() const = 0;
    // Raise PlatformException when no recogniser is available.
    virtual QCoro::Task<> listen(SpeechListenOptions options) = 0;
    virtual QCoro::Task<> stop() = 0;

signals:
    void resultReceived(const QString& words, bool isFinal);
    void statusChanged(const QString& status);
};
