#pragma once

#include "app/platform/firebase_core_plugin.h"
#include "app/platform/local_notifications_plugin.h"
#include "app/platform/permission_handler_plugin.h"
#include "app/platform/platform_exception.h"
#include "app/platform/push_messaging_plugin.h"

#include <QList>

#include <optional>

// A push service for tests: the push project's app, a token (none until the test sets one), the
// authorisation status the test sets, a launching push handed out once, and pushes the test sends
// through the plugin's signals.
class FakePushMessaging final : public PushMessagingPlugin {
    Q_OBJECT
public:
    explicit FakePushMessaging(QObject* parent = nullptr)
        : PushMessagingPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    // Registers the push project's app stand-in and a new fake in the plugin registry (the
    // registry owns both) and returns the fake.
    static FakePushMessaging* install();

    std::optional<QString> token;
    std::optional<RemoteMessage> initialMessage;
    AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
    int tokenRequests = 0;
    int presentationOptionCalls = 0;
    int settingsReads = 0;

    bool isSupported() const override { return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<NotificationSettings> getNotificationSettings() override
    {
        ++settingsReads;
        co_return NotificationSettings { authorizationStatus };
    }
    QCoro::Task<std::optional<QString>> getToken() override
    {
        ++tokenRequests;
        // A copy: GCC 12 moves from a member named in co_return.
        const std::optional<QString> answer = token;
        co_return answer;
    }
    QCoro::Task<> setForegroundNotificationPresentationOptions(bool, bool, bool) override
    {
        ++presentationOptionCalls;
        co_return;
    }
    QCoro::Task<std::optional<RemoteMessage>> getInitialMessage() override
    {
        std::optional<RemoteMessage> message = std::move(initialMessage);
        initialMessage.reset();
        co_return message;
    }
};

class FakeFirebaseCore final : public FirebaseCorePlugin {
    Q_OBJECT
public:
    explicit FakeFirebaseCore(QObject* parent = nullptr)
        : FirebaseCorePlugin(QString::fromLatin1(kChannel), parent)
    {
    }
    bool hasApp() const override { return m_hasApp; }
    QCoro::Task<> initializeApp(QVariantMap) override
    {
        m_hasApp = true;
        co_return;
    }

private:
    bool m_hasApp = false;
};

// Local notifications for tests: records every notification shown; tap() is the user's click.
class FakeLocalNotifications final : public LocalNotificationsPlugin {
    Q_OBJECT
public:
    explicit FakeLocalNotifications(QObject* parent = nullptr)
        : LocalNotificationsPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    static FakeLocalNotifications* install();

    QList<LocalNotification> shown;
    int initializeCalls = 0;
    // As a desktop without a notification service: initialize answers false, show raises.
    bool unavailable = false;

    QCoro::Task<bool> initialize() override
    {
        ++initializeCalls;
        co_return !unavailable;
    }
    QCoro::Task<> show(LocalNotification notification) override
    {
        if (unavailable)
            throw PlatformException(QStringLiteral("unavailable"), QStringLiteral("No session bus"));
        shown << notification;
        co_return;
    }
    QCoro::Task<> cancel(int) override { co_return; }

    void tap(int id, const QString& payload) { emit notificationTapped(id, payload); }
};

// The platform's permission service for tests, as far as notifications ask it: answers the
// status the test sets.
class FakeNotificationPermission final : public PermissionHandlerPlugin {
    Q_OBJECT
public:
    explicit FakeNotificationPermission(QObject* parent = nullptr)
        : PermissionHandlerPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    static FakeNotificationPermission* install();

    PermissionStatus notificationStatus = PermissionStatus::denied;
    int statusReads = 0;

    QCoro::Task<PermissionStatus> status(AppPermission) override
    {
        ++statusReads;
        co_return notificationStatus;
    }
    QCoro::Task<QMap<AppPermission, PermissionStatus>> request(QList<AppPermission> permissions) override
    {
        QMap<AppPermission, PermissionStatus> answer;
        for (AppPermission permission : permissions)
            answer.insert(permission, notificationStatus);
        co_return answer;
    }
    QCoro::Task<bool> openAppSettings() override { co_return false; }
};
