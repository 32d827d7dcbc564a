/*
 * Combines the device's biometric plugin with two stored preferences to recall a saved e-mail
 * address. tryBiometricLogin runs the chain of stored switch, prompt and saved address, and the
 * first "no" ends it with none. The plugin is looked up inside each operation's try, so a failing
 * lookup is handled like a failing plugin call. Prompts also leave analytics events: an attempt,
 * then a result or a platform error.
 */
#include "app/services/biometric_auth_service.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/shared_preferences.h"
#include "app/utils/exception_text.h"

#include <QDebug>

namespace {

void biometricAuthServiceLog(const QString& line)
{
    qDebug().noquote() << "[BiometricAuth] " + line;
}

// Call this inside a try, as the operations here do, so that a failed lookup ends in their
// fallback value.
BiometricAuthPlugin& localAuth(const char* method)
{
    return PluginRegistry::instance().require<BiometricAuthPlugin>(QString::fromLatin1(method));
}

} // namespace

BiometricAuthService& BiometricAuthService::instance()
{
    static BiometricAuthService service;
    return service;
}

QCoro::Task<bool> BiometricAuthService::isBiometricEnabled()
{
    try {
        co_return SharedPreferences::instance().getBool(QString::fromLatin1(kEnabledKey)).value_or(false);
    } catch (...) {
        biometricAuthServiceLog("Could not read the biometric switch: " + exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> BiometricAuthService::isDeviceSupported()
{
    try {
        BiometricAuthPlugin& device = localAuth("isDeviceSupported");
        const bool supported = co_await device.isDeviceSupported();
        // Both questions need a yes; after a no the second one is not asked.
        if (!supported)
            co_return false;
        const bool canCheck = co_await device.canCheckBiometrics();
        co_return canCheck;
    } catch (...) {
        biometricAuthServiceLog("Could not ask for device support: " + exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<QList<BiometricType>> BiometricAuthService::getAvailableBiometrics()
{
    try {
        BiometricAuthPlugin& device = localAuth("getAvailableBiometrics");
        const QList<BiometricType> types = co_await device.getAvailableBiometrics();
        co_return types;
    } catch (...) {
        biometricAuthServiceLog("Could not list the enrolled biometrics: " + exceptionText(std::current_exception()));
    }
    co_return QList<BiometricType> {};
}

// The list is ignored, so an empty one gives the same name.
QCoro::Task<QString> BiometricAuthService::getBiometricTypeName(QList<BiometricType>)
{
    co_return QStringLiteral("Biometric");
}

QCoro::Task<bool> BiometricAuthService::authenticate(QString reason)
{
    try {
        // Asked first, so a device that cannot check shows no prompt and records no attempt.
        const bool supported = co_await isDeviceSupported();
        if (!supported)
            co_return false;
        // Recorded before the prompt, so an attempt without a result event means that the check
        // raised an error.
        mixpanelAnalytics().track(
            QStringLiteral("biometric_auth_attempt"), QVariantMap { { QStringLiteral("reason"), reason } });
        BiometricAuthOptions options;
        options.biometricOnly = true;
        options.stickyAuth = true;
        options.useErrorDialogs = true;
        options.sensitiveTransaction = true;
        BiometricAuthPlugin& device = localAuth("authenticate");
        const bool success = co_await device.authenticate(reason, options);
        mixpanelAnalytics().track(QStringLiteral("biometric_auth_result"),
            QVariantMap { { QStringLiteral("success"), success }, { QStringLiteral("reason"), reason } });
        // False here is a completed check that did not pass; it has been recorded as a result,
        // unlike the false after an exception.
        co_return success;
    } catch (const PlatformException& e) {
        // Only this exception carries a code and a message, so it alone is sent to analytics;
        // others are just logged.
        biometricAuthServiceLog("The biometric check failed: " + e.code());
        mixpanelAnalytics().track(QStringLiteral("biometric_auth_error"),
            QVariantMap { { QStringLiteral("error"), e.message() }, { QStringLiteral("code"), e.code() } });
    } catch (...) {
        biometricAuthServiceLog("The biometric check failed: " + exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> BiometricAuthService::getSavedUserEmail()
{
    try {
        co_return SharedPreferences::instance().getString(QString::fromLatin1(kUserEmailKey));
    } catch (...) {
        biometricAuthServiceLog("Could not read the saved address: " + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> BiometricAuthService::tryBiometricLogin()
{
    const bool enabled = co_await isBiometricEnabled();
    if (!enabled)
        co_return std::nullopt;
    // The list serves only the wording of the prompt. An empty one does not stop the login,
    // because authenticate asks the device itself.
    const QList<BiometricType> types = co_await getAvailableBiometrics();
    const QString typeName = co_await getBiometricTypeName(types);
    // With the fixed name this reads "Authenticate with Biometric to sign in".
    const QString reason = QStringLiteral("Authenticate with ") + typeName + QStringLiteral(" to sign in");
    const bool passed = co_await authenticate(reason);
    if (!passed)
        co_return std::nullopt;
    // Read only after the check has passed, so the address is not handed out before it.
    const std::optional<QString> email = co_await getSavedUserEmail();
    co_return email;
}
