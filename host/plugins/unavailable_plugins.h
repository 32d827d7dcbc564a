#pragma once

// Services this desktop has no counterpart for. Each says so honestly: a query answers false and
// an action raises PlatformException("unavailable"); none pretends to succeed.

#include "app/platform/audio_session_plugin.h"
#include "app/platform/biometric_auth_plugin.h"
#include "app/platform/firebase_core_plugin.h"
#include "app/platform/push_messaging_plugin.h"
#include "app/platform/speech_recognizer_plugin.h"

class UnavailableAudioSession final : public AudioSessionPlugin {
    Q_OBJECT
public:
    explicit UnavailableAudioSession(QObject* parent = nullptr);
    QCoro::Task<> configure(QVariantMap configuration) override;
    QCoro::Task<bool> setActive(bool active) override;
};

// Accepts initialisation and does nothing: there is no push service to connect to, and saying so is
// the messaging plugin's part.
class UnavailableFirebaseCore final : public FirebaseCorePlugin {
    Q_OBJECT
public:
    explicit UnavailableFirebaseCore(QObject* parent = nullptr);
    bool hasApp() const override { return false; }
    QCoro::Task<> initializeApp(QVariantMap options) override;
};

class UnavailablePushMessaging final : public PushMessagingPlugin {
    Q_OBJECT
public:
    explicit UnavailablePushMessaging(QObject* parent = nullptr);
    bool isSupported() const override { return false; }
    QCoro::Task<bool> requestPermission() override;
    // Nobody was ever asked: the status is not determined.
    QCoro::Task<NotificationSettings> getNotificationSettings() override;
    // Never a token, and no message ever arrives.
    QCoro::Task<std::optional<QString>> getToken() override;
    QCoro::Task<> setForegroundNotificationPresentationOptions(bool alert, bool badge, bool sound) override;
    QCoro::Task<std::optional<RemoteMessage>> getInitialMessage() override;
};

class UnavailableBiometricAuth final : public BiometricAuthPlugin {
    Q_OBJECT
public:
    explicit UnavailableBiometricAuth(QObject* parent = nullptr);
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QList<BiometricType>> getAvailableBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, BiometricAuthOptions options) override;
};

class UnavailableSpeechRecognizer final : public SpeechRecognizerPlugin {
    Q_OBJECT
public:
    explicit UnavailableSpeechRecognizer(QObject* parent = nullptr);
    QCoro::Task<bool> initialize() override;
    bool isAvailable() const override { return false; }
    QCoro::Task<> listen(SpeechListenOptions options) override;
    QCoro::Task<> stop() override;
};
