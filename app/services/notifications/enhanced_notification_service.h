#pragma once

#include "app/platform/push_messaging_plugin.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class LocalNotificationsPlugin;
class NotificationApiService;

// Push notifications: the push token and its registration with the backend, the handlers of
// incoming pushes, the local notifications shown for pushes that arrive while the app is in front,
// and what a tapped notification opens. The tap callbacks are filled by the root view (and the
// matchmaking waiting screen); the router calls each only when it is set.
//
// The desktop has no push service: its messaging plugin never yields a token and no message ever
// arrives, so only the local notifications and their taps are live there.
class EnhancedNotificationService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTokenAttempts = 3;
    static constexpr qint64 kTokenRetryStepMs = 2000; // waits of 2 s, then 4 s

    static EnhancedNotificationService& instance();
    // The options the push project's app is initialised with.
    static QVariantMap pushProjectOptions();

    // Sets up push messaging and local notifications and attaches the push handlers (once per
    // messaging plugin); never raises.
    QCoro::Task<> initialize();
    // Registers this installation's push token with the backend, and again on every refresh;
    // never raises.
    QCoro::Task<> initializeFirebaseMessaging();
    // The push token, after up to three attempts; none without one.
    QCoro::Task<std::optional<QString>> getDeviceToken();
    // Whether the notification permission is granted. Raises when the platform's permission
    // service cannot answer (none is registered on this desktop).
    QCoro::Task<bool> areNotificationsEnabled();
    // As on macOS, asks nothing and answers false.
    QCoro::Task<std::optional<bool>> requestPermissions();
    // Registers the push token with the backend; on acceptance stores it with the platform and
    // the enabled flag. Never raises.
    QCoro::Task<bool> registerDevice();
    // Sends notification preferences (name → value) to the backend; never raises.
    QCoro::Task<bool> updatePreferences(QVariantMap preferences);

    // Routes the push that launched the app, once: the root view calls it when its tap callbacks
    // are set, so the launching push opens its screen instead of finding no callback.
    void routeLaunchNotification();

    // channel id, sender id, sender name
    static inline std::function<void(const QString&, const QString&, const QString&)> onDmNotificationTap;
    // party id
    static inline std::function<void(const QString&)> onPartyInviteTap;
    static inline std::function<void()> onFriendRequestTap;
    // friend user id
    static inline std::function<void(const QString&)> onFriendAcceptedTap;
    static inline std::function<void()> onCoinsNotificationTap;
    // screen name ("main" when the notification names none)
    static inline std::function<void(const QString&)> onEngagementTap;
    // caller user id, caller name
    static inline std::function<void(const QString&, const QString&)> onMissedCallTap;
    static inline std::function<void()> onSurgeOnlineTap;
    // room id, custom room id (none when the push names none): set by the matchmaking waiting
    // screen while it is shown, cleared when it closes.
    static inline std::function<void(const QString&, const std::optional<QString>&)> onMatchFoundPush;
    // The push data of an incoming call: the root view hands it to the call service.
    static inline std::function<QCoro::Task<>(QVariantMap)> onIncomingCallPush;

private:
    EnhancedNotificationService() = default;

    void attachHandlers(PushMessagingPlugin* messaging);
    void attachTapHandler(LocalNotificationsPlugin* notifications);
    QCoro::Task<> registerTokenWithBackend(QString pushToken);

    void handleForegroundMessage(const RemoteMessage& message);
    void handleNotificationOpen(const RemoteMessage& message, bool launchedApp);
    void handleNotificationTap(int id, const QString& payload);
    QCoro::Task<> showLocalNotificationFromRemote(RemoteMessage message);
    void handleNotificationNavigation(const QVariantMap& data);

    QPointer<PushMessagingPlugin> m_messaging;
    std::shared_ptr<NotificationApiService> m_api;
    QPointer<PushMessagingPlugin> m_handlersAttachedTo;
    QPointer<PushMessagingPlugin> m_refreshListenerAttachedTo;
    QPointer<LocalNotificationsPlugin> m_tapsAttachedTo;
    std::optional<QVariantMap> m_launchData;
    int m_lastNotificationId = 0;
};
