#include "app/services/api/notification_api_service.h"

#include "app/config/build_decisions.h"

namespace {

void notificationApiServiceLog(const QString& line)
{
    qDebug().noquote() << "[NotificationApiService] " + line;
}

} // namespace

QCoro::Task<ApiResponse<Json>> NotificationApiService::registerPushToken(
    std::optional<QString> installId, QString deviceToken, QString token, QString userId)
{
    notificationApiServiceLog("Registering the push token of user " + userId);
    Json body = { { "deviceToken", deviceToken }, { "platform", BuildDecisions::kPlatformName } };
    if (installId)
        body["device_id"] = *installId;
    return post<Json>(QStringLiteral("notifications/register"), body, &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> NotificationApiService::getNotificationPreferences(QString token, QString userId)
{
    notificationApiServiceLog("Reading the notification preferences of user " + userId);
    return get<Json>(QStringLiteral("notifications/preferences"), &asIs, std::move(token));
}

QCoro::Task<ApiResponse<Json>> NotificationApiService::updateNotificationPreferences(
    Json preferences, QString token, QString userId)
{
    notificationApiServiceLog("Updating the notification preferences of user " + userId);
    const std::pair<const char*, Json> defaults[] = { { "session_reminders", true }, { "weekly_insights", true },
        { "important_updates", true }, { "min_days_between", 2 }, { "has_seen_notification_screen", false },
        { "notification_skipped_at", nullptr }, { "notifications_enabled", false } };
    Json body = Json::object();
    for (const auto& [key, fallback] : defaults)
        body[key] = WireJson::valueOr(preferences, key, fallback);
    return put<Json>(QStringLiteral("notifications/preferences"), body, &asIs, std::move(token));
}
