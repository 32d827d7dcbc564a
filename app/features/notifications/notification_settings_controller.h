#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What the notification settings page shows and does: the main switch follows the notification
// permission, the three topics live in the preferences and go to the backend after each change
// while notifications are on. Push work belongs to EnhancedNotificationService.
class NotificationSettingsController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kSessionRemindersKey = "notification_session_reminders";
    static constexpr auto kWeeklyInsightsKey = "notification_weekly_insights";
    static constexpr auto kImportantUpdatesKey = "notification_important_updates";

    // Asks for the notification permission: true when granted. The service's own, unless a test
    // or another platform hands one in.
    using PermissionRequest = std::function<QCoro::Task<std::optional<bool>>()>;

    explicit NotificationSettingsController(PermissionRequest request = {}, QObject* parent = nullptr);

    bool notificationsEnabled() const { return m_notificationsEnabled; }
    bool sessionReminders() const { return m_sessionReminders; }
    bool weeklyInsights() const { return m_weeklyInsights; }
    bool importantUpdates() const { return m_importantUpdates; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& deviceToken() const { return m_deviceToken; }

    QCoro::Task<> loadSettings();
    // key is one of the three topic keys.
    void updatePreference(const QString& key, bool value);
    QCoro::Task<> toggleNotifications(bool value);

signals:
    void changed();
    void succeeded(const QString& message);
    void failed(const QString& message);

private:
    QCoro::Task<> enableNotifications();
    void disableNotifications();
    QCoro::Task<> sendTopics();
    void setLoading(bool loading);

    PermissionRequest m_request;
    bool m_notificationsEnabled = false;
    bool m_sessionReminders = true;
    bool m_weeklyInsights = true;
    bool m_importantUpdates = true;
    bool m_isLoading = true;
    std::optional<QString> m_deviceToken;
};
