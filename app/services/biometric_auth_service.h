#pragma once

#include "app/platform/biometric_auth_plugin.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Lets a returning user skip typing the e-mail address: after the device has confirmed the user
// by biometrics it hands back the address saved on the device. It signs no one in and holds no
// password or token. Nothing in the app writes its two preference keys, so the recall is offered
// only where the store already holds them. No operation raises: failures are logged and read as
// false, an empty list or none.
class BiometricAuthService {
public:
    static constexpr auto kEnabledKey = "biometric_auth_enabled";
    static constexpr auto kUserEmailKey = "biometric_user_email";

    // The app's one service, made on first use.
    static BiometricAuthService& instance();

    // The stored switch; false when absent.
    QCoro::Task<bool> isBiometricEnabled();
    // True when the device supports local authentication and can check biometrics.
    QCoro::Task<bool> isDeviceSupported();
    QCoro::Task<QList<BiometricType>> getAvailableBiometrics();
    // "Biometric", whatever kinds are enrolled.
    QCoro::Task<QString> getBiometricTypeName(QList<BiometricType> types);
    // Prompts with reason, biometrics only. False without a prompt when the device cannot check.
    QCoro::Task<bool> authenticate(QString reason);
    QCoro::Task<std::optional<QString>> getSavedUserEmail();
    // The saved address after a successful check; none when the recall is off, the check fails or
    // no address is saved.
    QCoro::Task<std::optional<QString>> tryBiometricLogin();

private:
    BiometricAuthService() = default;
};
