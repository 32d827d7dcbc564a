/*
 * Checks, requests and records the user's choice about notifications. A check of existing
 * authorisation, a request and a skip each write local preference flags; a grant or a skip then
 * also sends a preference body to the backend, if a user id and token are stored. The work runs in
 * coroutines that may outlive the controller, so singletons carry the persistent state and a
 * guarded pointer protects member access after a wait. Failures are turned into log lines or an
 * outcome instead of reaching the caller as exceptions.
 */
#include "app/features/account/notification_permission_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/firebase_core_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/push_messaging_plugin.h"
#include "app/services/api/notification_api_service.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QPointer>

namespace {

void permissionLog(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[NotificationPermission] ") + line;
}

// Sends body as the user's notification preferences when both raw entries "user_id" and
// "authToken" are stored; a failure is only logged.
QCoro::Task<> sendNotificationPreferences(Json body)
{
    const Preferences& preferences = Preferences::instance();
    const std::optional<QString> userId = preferences.getString(QStringLiteral("user_id"));
    const std::optional<QString> token = preferences.getString(QStringLiteral("authToken"));
    // Without both entries there is no account to address, so the call ends here without a log
    // line.
    if (!userId || !token)
        co_return;
    // A refused response and a thrown exception both end up in this string. Callers can therefore
    // await the function without a backend failure changing their own result.
    QString failure;
    try {
        NotificationApiService service;
        const auto response = co_await service.updateNotificationPreferences(std::move(body), *token, *userId);
        if (!response.success())
            failure = response.error().value_or(QStringLiteral("request failed"));
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (!failure.isEmpty())
        permissionLog(QStringLiteral("Error updating backend notification preferences: ") + failure);
}

// What the backend is told of a grant (enabled) or a skip, the skip with its local time.
Json backendPreferences(bool enabled)
{
    // One flag drives the whole body: a grant sends a gap of 2 days and a null skip time, a skip
    // sends 30 days and the current local time.
    return {
        { "session_reminders", enabled },
        { "weekly_insights", enabled },
        { "important_updates", enabled },
        { "min_days_between", enabled ? 2 : 30 },
        { "has_seen_notification_screen", true },
        { "notification_skipped_at", enabled ? Json(nullptr) : Json(IsoDateTime::now().toString()) },
        { "notifications_enabled", enabled },
    };
}

// The local preference map of a grant; only its booleans are stored.
Json grantedLocalPreferences()
{
    return { { "notificationsEnabled", true }, { "frequency", 3 }, { "quietHoursStart", "22:00" },
        { "quietHoursEnd", "08:00" }, { "sessionReminders", true }, { "progressAlerts", true },
        { "personalInsights", true } };
}

} // namespace

NotificationPermissionController::NotificationPermissionController(
    bool fromOnboarding, PermissionRequest request, QObject* parent)
    : QObject(parent)
    , m_fromOnboarding(fromOnboarding)
    , m_request(std::move(request))
{
    // An empty callable is replaced here, so enable() can call m_request without testing it.
    if (!m_request)
        m_request = [] { return EnhancedNotificationService::instance().requestPermissions(); };
}

void NotificationPermissionController::track(const QString& event, QVariantMap properties) const
{
    // Inserted last, so it replaces any from_onboarding entry the caller put in the map.
    properties.insert(QStringLiteral("from_onboarding"), m_fromOnboarding);
    MixpanelAnalyticsService::instance().track(event, properties);
}

void NotificationPermissionController::trackScreenView() const
{
    MixpanelAnalyticsService::instance().trackScreen(
        QStringLiteral("notification_permission"), { { QStringLiteral("from_onboarding"), m_fromOnboarding } });
}

void NotificationPermissionController::markSeen()
{
    Preferences::instance().setBool(QString::fromLatin1(kHasSeenScreenKey), true);
}

// Static and free of member access, so it can finish even if the screen that started it is gone.
QCoro::Task<bool> NotificationPermissionController::checkExistingPermissions()
{
    QString failure;
    try {
        PluginRegistry& plugins = PluginRegistry::instance();
        FirebaseCorePlugin& core = plugins.require<FirebaseCorePlugin>(QStringLiteral("initializeCore"));
        if (!core.hasApp())
            co_await core.initializeApp(EnhancedNotificationService::pushProjectOptions());
        PushMessagingPlugin& messaging
            = plugins.require<PushMessagingPlugin>(QStringLiteral("getNotificationSettings"));
        const NotificationSettings settings = co_await messaging.getNotificationSettings();
        // Any status other than authorized returns before the flags are touched, so a "no" here
        // does not overwrite an earlier answer.
        if (settings.authorizationStatus != AuthorizationStatus::authorized)
            co_return false;
        Preferences& preferences = Preferences::instance();
        preferences.saveNotificationPermissionAsked();
        preferences.saveNotificationEnabled(true);
        markSeen();
        co_return true;
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    permissionLog(QStringLiteral("Error checking existing permissions: ") + failure);
    co_return false;
}

QCoro::Task<NotificationPermissionController::Outcome> NotificationPermissionController::enable()
{
    QPointer<NotificationPermissionController> self(this);
    // The local copy keeps the callable alive in the coroutine frame while its task is awaited,
    // even if the controller is destroyed meanwhile.
    const PermissionRequest request = m_request;
    Preferences& preferences = Preferences::instance();
    // Stays empty until a branch has completed; an exception that reaches the outer handler leaves
    // it empty, which leads to Outcome::failed below.
    std::optional<Outcome> outcome;
    QString failure;
    try {
        track(QStringLiteral("notification_permission_requested"));
        EnhancedNotificationService& service = EnhancedNotificationService::instance();
        co_await service.initialize();
        const std::optional<bool> allowed = co_await request();
        // An empty optional also compares unequal to true, so no answer is handled like a refusal.
        if (allowed != true) {
            if (self)
                self->track(QStringLiteral("notification_permission_denied"));
            preferences.saveNotificationPermissionAsked();
            preferences.saveNotificationEnabled(false);
            // A refusal is marked as seen here because the screen only opens a dialog for it, and
            // closing that dialog from outside does not navigate. For a grant the mark is set by
            // the screen when it leaves.
            markSeen();
            outcome = Outcome::denied;
        } else {
            co_await Clock::delay(kPushTokenWaitMs);
            // The inner handler keeps a messaging failure from reaching the outer one: the user
            // has already agreed, so the outcome remains granted.
            try {
                co_await service.initializeFirebaseMessaging();
            } catch (...) {
                permissionLog(QStringLiteral("Push messaging set-up failed (ignored): ")
                    + exceptionText(std::current_exception()));
            }
            preferences.saveNotificationPermissionAsked();
            preferences.saveNotificationEnabled(true);
            co_await sendNotificationPreferences(backendPreferences(true));
            Preferences::setUserPreferences(grantedLocalPreferences());
            if (self)
                self->track(QStringLiteral("notification_permission_granted"));
            outcome = Outcome::granted;
        }
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (outcome)
        co_return *outcome;
    permissionLog(QStringLiteral("Error enabling notifications: ") + failure);
    // The log line is written in either case, but the error text and the event need the controller
    // to exist still. m_errorText is set nowhere else, so it keeps the last failure until another
    // replaces it.
    if (self) {
        self->m_errorText = failure;
        self->track(QStringLiteral("notification_permission_error"), { { QStringLiteral("error"), failure } });
    }
    co_return Outcome::failed;
}

// The local flags are written before the network wait, so a slow or failed request cannot lose the
// refusal. It does not mark the screen as seen; the caller does that afterwards.
QCoro::Task<> NotificationPermissionController::skip()
{
    track(QStringLiteral("notification_permission_skipped"));
    Preferences& preferences = Preferences::instance();
    preferences.saveNotificationPermissionAsked();
    preferences.saveNotificationEnabled(false);
    co_await sendNotificationPreferences(backendPreferences(false));
}
