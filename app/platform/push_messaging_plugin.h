#pragma once

#include "app/platform/platform_plugin.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QVariantMap>

#include <optional>

// One push message: its id, its data map (text values in practice) and the optional title and
// body of its notification part.
struct RemoteMessage {
    QString messageId;
    QVariantMap data;
    std::optional<QString> title;
    std::optional<QString> body;
};
Q_DECLARE_METATYPE(RemoteMessage)

// Whether the user lets the app show notifications, as the push service reports it.
enum class AuthorizationStatus { authorized, denied, notDetermined, provisional };

// The push service's notification settings of this app.
struct NotificationSettings {
    AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
};

// Push messages from the backend and the device's push token.
class PushMessagingPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/firebase_messaging";
    using PlatformPlugin::PlatformPlugin;

    virtual bool isSupported() const = 0;
    // Raises PlatformException when push messaging is not available.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // The notification settings as they stand; asks the user nothing.
    virtual QCoro::Task<NotificationSettings> getNotificationSettings() = 0;
    // The push token, or none while there is none (never, where pushes cannot arrive).
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    // How a push that arrives while the app is in front is presented by the system.
    virtual QCoro::Task<> setForegroundNotificationPresentationOptions(bool alert, bool badge, bool sound) = 0;
    // The push whose notification launched the app; handed out once.
    virtual QCoro::Task<std::optional<RemoteMessage>> getInitialMessage() = 0;

signals:
    // A push received while the app is in front.
    void messageReceived(const RemoteMessage& message);
    // A push received while the app is in the background.
    void backgroundMessageReceived(const RemoteMessage& message);
    // The user opened the app through a push's notification.
    void messageOpenedApp(const RemoteMessage& message);
    void tokenRefreshed(const QString& token);
};
