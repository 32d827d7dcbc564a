#include "host/plugins/unavailable_plugins.h"

#include "app/platform/platform_exception.h"

namespace {

[[noreturn]] void unavailable(const char* what)
{
    throw PlatformException(QString::fromLatin1(kPlatformUnavailable),
        QStringLiteral("%1 is not available on this desktop").arg(QLatin1String(what)));
}

} // namespace

UnavailableAudioSession::UnavailableAudioSession(QObject* parent)
    : AudioSessionPlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<> UnavailableAudioSession::configure(QVariantMap)
{
    unavailable("The audio session");
    co_return;
}

QCoro::Task<bool> UnavailableAudioSession::setActive(bool)
{
    unavailable("The audio session");
    co_return false;
}

UnavailableFirebaseCore::UnavailableFirebaseCore(QObject* parent)
    : FirebaseCorePlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<> UnavailableFirebaseCore::initializeApp(QVariantMap)
{
    co_return;
}

UnavailablePushMessaging::UnavailablePushMessaging(QObject* parent)
    : PushMessagingPlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<bool> UnavailablePushMessaging::requestPermission()
{
    unavailable("Push messaging");
    co_return false;
}

QCoro::Task<NotificationSettings> UnavailablePushMessaging::getNotificationSettings()
{
    co_return NotificationSettings { AuthorizationStatus::notDetermined };
}

QCoro::Task<std::optional<QString>> UnavailablePushMessaging::getToken()
{
    co_return std::nullopt;
}

QCoro::Task<> UnavailablePushMessaging::setForegroundNotificationPresentationOptions(bool, bool, bool)
{
    unavailable("Push messaging");
    co_return;
}

QCoro::Task<std::optional<RemoteMessage>> UnavailablePushMessaging::getInitialMessage()
{
    co_return std::nullopt;
}

UnavailableBiometricAuth::UnavailableBiometricAuth(QObject* parent)
    : BiometricAuthPlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<bool> UnavailableBiometricAuth::isDeviceSupported()
{
    co_return false;
}

QCoro::Task<bool> UnavailableBiometricAuth::canCheckBiometrics()
{
    co_return false;
}

QCoro::Task<QList<BiometricType>> UnavailableBiometricAuth::getAvailableBiometrics()
{
    co_return QList<BiometricType> {};
}

QCoro::Task<bool> UnavailableBiometricAuth::authenticate(QString, BiometricAuthOptions)
{
    unavailable("Biometric authentication");
    co_return false;
}

UnavailableSpeechRecognizer::UnavailableSpeechRecognizer(QObject* parent)
    : SpeechRecognizerPlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<bool> UnavailableSpeechRecognizer::initialize()
{
    co_return false;
}

QCoro::Task<> UnavailableSpeechRecognizer::listen(SpeechListenOptions)
{
    unavailable("The device speech recogniser");
    co_return;
}

QCoro::Task<> UnavailableSpeechRecognizer::stop()
{
    co_return;
}
