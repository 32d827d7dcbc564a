/*
 * Holds the notification settings and carries each change to the stored preferences, analytics and
 * the notification service, as the case needs. loadSettings fills the fields, updatePreference
 * changes one topic, and toggleNotifications turns the main switch off locally or on through a
 * permission and registration sequence. Listeners hear of new values through changed(), and of a
 * toggle's outcome through succeeded or failed. The coroutines that touch fields after a wait hold
 * a guarded pointer, since the controller may be destroyed meanwhile.
 */
#include "app/features/notifications/notification_settings_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <QDebug>
#include <QPointer>

namespace {

void settingsLog(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[NotificationSettings] ") + line;
}

void trackToggle(const QString& setting, bool enabled)
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("notification_toggle_changed"),
        QVariantMap { { QStringLiteral("enabled"), enabled }, { QStringLiteral("setting"), setting },
            { QStringLiteral("source"), QStringLiteral("notification_settings") } });
}

} // namespace

NotificationSettingsController::NotificationSettingsController(PermissionRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
{
    // An empty request falls back to the service's own permission request, so enableNotifications
    // can call m_request without testing it.
    if (!m_request)
        m_request = [] { return EnhancedNotificationService::instance().requestPermissions(); };
}

void NotificationSettingsController::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

QCoro::Task<> NotificationSettingsController::loadSettings()
{
    QPointer<NotificationSettingsController> self(this);
    EnhancedNotificationService& service = EnhancedNotificationService::instance();
    try {
        co_await service.initialize();
        const bool enabled = co_await service.areNotificationsEnabled();
        if (!self)
            co_return;
        m_notificationsEnabled = enabled;
        // Announced before the topics and the token are read, so the main switch need not wait for
        // them.
        emit changed();
    } catch (...) {
        settingsLog(QStringLiteral("Error loading notification settings: ") + exceptionText(std::current_exception()));
        if (self)
            setLoading(false);
        co_return;
    }
    try {
        const Preferences& preferences = Preferences::instance();
        // A topic that was never stored counts as on.
        m_sessionReminders = preferences.getBool(QString::fromLatin1(kSessionRemindersKey)).value_or(true);
        m_weeklyInsights = preferences.getBool(QString::fromLatin1(kWeeklyInsightsKey)).value_or(true);
        m_importantUpdates = preferences.getBool(QString::fromLatin1(kImportantUpdatesKey)).value_or(true);
        if (m_notificationsEnabled) {
            const std::optional<QString> token = co_await service.getDeviceToken();
            if (!self)
                co_return;
            m_deviceToken = token;
        }
    } catch (...) {
        settingsLog(QStringLiteral("Error loading notification settings: ") + exceptionText(std::current_exception()));
    }
    // Reached after a failed token request too, in which case the topics read before it stay. The
    // controller may have gone during that request, hence the test.
    if (self)
        setLoading(false);
}

void NotificationSettingsController::updatePreference(const QString& key, bool value)
{
    // An unknown key returns before anything is announced, stored or tracked.
    if (key == QLatin1String(kSessionRemindersKey))
        m_sessionReminders = value;
    else if (key == QLatin1String(kWeeklyInsightsKey))
        m_weeklyInsights = value;
    else if (key == QLatin1String(kImportantUpdatesKey))
        m_importantUpdates = value;
    else
        return;
    emit changed();
    Preferences::instance().setBool(key, value);
    // Cuts off the prefix by its length of 13 characters, without comparing it:
    // "notification_weekly_insights" would be tracked as "weekly_insights".
    trackToggle(key.mid(QStringLiteral("notification_").size()), value);
    // With the main switch off, the choice is stored and tracked but not sent to the service.
    if (m_notificationsEnabled)
        sendTopics();
}

QCoro::Task<> NotificationSettingsController::sendTopics()
{
    // Not awaited by the switch: each change sends the values current when it is made.
    const QVariantMap topics { { QStringLiteral("session_reminders"), m_sessionReminders },
        { QStringLiteral("weekly_insights"), m_weeklyInsights },
        { QStringLiteral("important_updates"), m_importantUpdates } };
    try {
        co_await EnhancedNotificationService::instance().updatePreferences(topics);
    } catch (...) {
        settingsLog(QStringLiteral("Error updating preferences: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> NotificationSettingsController::toggleNotifications(bool value)
{
    // Tracks what was asked for, before it is known whether turning on succeeds.
    trackToggle(QStringLiteral("main_toggle"), value);
    if (value)
        co_await enableNotifications();
    else
        disableNotifications();
}

void NotificationSettingsController::disableNotifications()
{
    m_notificationsEnabled = false;
    // The token goes with the main switch, while the three topics keep their values for the next
    // time.
    m_deviceToken.reset();
    emit changed();
    Preferences::instance().saveNotificationEnabled(false);
    emit succeeded(QStringLiteral("Notifications disabled"));
}

QCoro::Task<> NotificationSettingsController::enableNotifications()
{
    QPointer<NotificationSettingsController> self(this);
    // The request may still be running after the controller and its m_request are gone, so this
    // frame keeps its own copy of the callable.
    const PermissionRequest request = m_request;
    EnhancedNotificationService& service = EnhancedNotificationService::instance();
    setLoading(true);
    std::optional<QString> success;
    QString failure;
    try {
        co_await service.initialize();
        const std::optional<bool> granted = co_await request();
        // Only a definite true passes: a refusal and an empty answer both end in the outer else
        // branch.
        if (granted == true) {
            const std::optional<QString> token = co_await service.getDeviceToken();
            if (!token) {
                failure = QStringLiteral("Token not ready yet. Please try again in a moment.");
            } else if (co_await service.registerDevice()) {
                // The device is registered even if the controller went away meanwhile; only its
                // fields are skipped.
                if (self) {
                    m_notificationsEnabled = true;
                    m_deviceToken = token;
                }
                success = QStringLiteral("Notifications enabled successfully!");
            } else {
                failure = QStringLiteral("Failed to register device. Please try again.");
            }
        } else {
            // The answer is not used: reading it is what tells a refusal from a missing service.
            co_await service.areNotificationsEnabled();
            failure = QStringLiteral("Permission denied. Please enable in device settings.");
        }
    } catch (...) {
        failure = QStringLiteral("Error enabling notifications: ") + exceptionText(std::current_exception());
        settingsLog(failure);
    }
    if (!self)
        co_return;
    // One of the two signals goes out per run, and it does so while the state still counts as
    // loading.
    if (success)
        emit succeeded(*success);
    else
        emit failed(failure);
    setLoading(false);
}
