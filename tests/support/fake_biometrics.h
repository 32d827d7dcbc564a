/*
 * Plays the device's biometric service from public fields, which are read afresh at each call, so
 * a test can change an answer between two calls. The prompt logs its arguments first and then
 * either throws or answers.
 */
#pragma once

#include "app/platform/biometric_auth_plugin.h"
#include "app/platform/platform_exception.h"

#include <QStringList>

#include <optional>

// The device's biometrics for tests: what it supports and enrolls, and how its prompt ends.
class FakeBiometrics final : public BiometricAuthPlugin {
    Q_OBJECT
public:
    FakeBiometrics()
        : BiometricAuthPlugin(QString::fromLatin1(kChannel))
    {
    }

    bool supported = true;
    bool canCheck = true;
    QList<BiometricType> enrolled { BiometricType::face };
    // The user's answer to the prompt, unless the platform fails with promptError.
    bool passes = true;
    std::optional<PlatformException> promptError;
    // Makes both isDeviceSupported() and getAvailableBiometrics() throw; canCheckBiometrics() goes
    // on answering canCheck.
    bool supportFails = false;
    QStringList prompts;
    QList<BiometricAuthOptions> optionsSeen;

    QCoro::Task<bool> isDeviceSupported() override
    {
        if (supportFails)
            throw PlatformException(QStringLiteral("NotAvailable"), QStringLiteral("no sensor service"));
        co_return supported;
    }
    QCoro::Task<bool> canCheckBiometrics() override { co_return canCheck; }
    QCoro::Task<QList<BiometricType>> getAvailableBiometrics() override
    {
        if (supportFails)
            throw PlatformException(QStringLiteral("NotAvailable"), QStringLiteral("no sensor service"));
        // A copy, so that co_return moves from the local and enrolled keeps its contents for the
        // next call.
        const QList<BiometricType> kinds = enrolled;
        co_return kinds;
    }
    QCoro::Task<bool> authenticate(QString reason, BiometricAuthOptions options) override
    {
        // Logged ahead of the throw, so a prompt that fails still shows up in both lists.
        prompts << reason;
        optionsSeen << options;
        if (promptError)
            throw *promptError;
        co_return passes;
    }
};
