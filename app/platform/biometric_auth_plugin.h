#pragma once

#include "app/platform/platform_plugin.h"

#include <QList>

#include <QCoro/QCoroTask>

// The kinds of biometrics a device can have enrolled.
enum class BiometricType { face, fingerprint, iris, strong, weak };

// How a biometric prompt behaves.
struct BiometricAuthOptions {
    // Biometrics only: no fall-back to the device password.
    bool biometricOnly = false;
    // The prompt survives the app going to the background.
    bool stickyAuth = false;
    // The system shows its own error dialogs.
    bool useErrorDialogs = true;
    // Ask for an explicit confirmation where the platform offers one.
    bool sensitiveTransaction = true;
};

// Fingerprint or face confirmation of the user.
class BiometricAuthPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/local_auth";
    using PlatformPlugin::PlatformPlugin;

    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // The kinds enrolled on the device.
    virtual QCoro::Task<QList<BiometricType>> getAvailableBiometrics() = 0;
    // Whether the user passed the check prompted with reason. Raises PlatformException when the
    // platform has no biometric service or its check fails.
    virtual QCoro::Task<bool> authenticate(QString reason, BiometricAuthOptions options) = 0;
};
