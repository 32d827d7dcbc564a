#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// What the notification-permission screen does besides drawing: it asks for the permission, keeps
// the outcome in the local flags, tells the backend where it can, and tracks each step. It holds no
// widget; the screen shows what comes back.
class NotificationPermissionController : public QObject {
    Q_OBJECT
public:
    enum class Outcome { granted, denied, failed };
    Q_ENUM(Outcome)

    // The local flags of the outcomes.
    static constexpr auto kPermissionAskedKey = "notification_permission_asked";
    static constexpr auto kNotificationsEnabledKey = "notifications_enabled";
    static constexpr auto kHasSeenScreenKey = "has_seen_notification_screen";
    // The wait after a grant for the platform's push token to arrive.
    static constexpr int kPushTokenWaitMs = 1000;

    // Answers true only when the user allowed notifications.
    using PermissionRequest = std::function<QCoro::Task<std::optional<bool>>()>;

    // request defaults to the app's notification service.
    explicit NotificationPermissionController(
        bool fromOnboarding, PermissionRequest request = {}, QObject* parent = nullptr);

    bool fromOnboarding() const { return m_fromOnboarding; }

    void trackScreenView() const;
    // Whether the push service already reports notifications as authorised; when it does, the
    // three local flags say so. Initialises the push project's app first when there is none.
    // Errors are logged and count as not authorised.
    static QCoro::Task<bool> checkExistingPermissions();
    // Asks for the permission and records the answer; the error text of a failure in errorText.
    QCoro::Task<Outcome> enable();
    const QString& errorText() const { return m_errorText; }
    // The user declined ("Skip" or "Maybe Later").
    QCoro::Task<> skip();
    // The screen has been seen; every way out of it passes here.
    static void markSeen();

private:
    void track(const QString& event, QVariantMap properties = {}) const;

    bool m_fromOnboarding;
    PermissionRequest m_request;
    QString m_errorText;
};
