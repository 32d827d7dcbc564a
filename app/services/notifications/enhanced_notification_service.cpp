#include "app/services/notifications/enhanced_notification_service.h"

#include "app/config/build_decisions.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/device/device_fingerprint_service.h"
#include "app/core/session/user_session.h"
#include "app/platform/firebase_core_plugin.h"
#include "app/platform/local_notifications_plugin.h"
#include "app/platform/permission_handler_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/notification_api_service.h"
#include "app/services/ban_status_service.h"
#include "app/services/notifications/remote_notification_content.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"
#include "app/utils/preferences.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

void pushLog(const QString& line)
{
    qDebug().noquote() << line;
}

void trackPush(const char* event, const QVariantMap& properties)
{
    MixpanelAnalyticsService::instance().track(QString::fromLatin1(event), properties);
}

QString platformName()
{
    return QString::fromLatin1(BuildDecisions::kPlatformName);
}

QString dataText(const QVariantMap& data, const char* key, const QString& fallback = {})
{
    const QVariant value = data.value(QString::fromLatin1(key));
    return value.isNull() ? fallback : value.toString();
}

} // namespace

// The push project's options are account configuration: read from the run's environment, never
// compiled in. The desktop's stand-in ignores them.
QVariantMap EnhancedNotificationService::pushProjectOptions()
{
    QVariantMap options;
    const std::pair<const char*, const char*> keys[] = { { "apiKey", "TALVIO_FIREBASE_API_KEY" },
        { "appId", "TALVIO_FIREBASE_APP_ID" }, { "messagingSenderId", "TALVIO_FIREBASE_SENDER_ID" },
        { "projectId", "TALVIO_FIREBASE_PROJECT_ID" }, { "storageBucket", "TALVIO_FIREBASE_STORAGE_BUCKET" } };
    for (const auto& [option, variable] : keys)
        options.insert(QString::fromLatin1(option), qEnvironmentVariable(variable));
    options.insert(QStringLiteral("iosBundleId"), QStringLiteral("app.talvio"));
    return options;
}

namespace {

QCoro::Task<> ensurePushProjectApp()
{
    FirebaseCorePlugin& core = PluginRegistry::instance().require<FirebaseCorePlugin>(QStringLiteral("initializeCore"));
    if (!core.hasApp())
        co_await core.initializeApp(EnhancedNotificationService::pushProjectOptions());
}

// A push's own analytics: its kind and ids, never its texts or data (a message's words stay out
// of analytics).
QVariantMap pushEventProperties(const RemoteMessage& message)
{
    return { { QStringLiteral("message_id"), message.messageId },
        { QStringLiteral("type"), dataText(message.data, "type") } };
}

// Hands an incoming-call push to the call service the root view installed; its failure (no
// incoming-call screen on this desktop) ends here.
QCoro::Task<> handOverIncomingCall(RemoteMessage message)
{
    const auto& takeCall = EnhancedNotificationService::onIncomingCallPush;
    if (!takeCall) {
        pushLog(QStringLiteral("📞 [EnhancedNotificationService] Incoming call push: no call service to take it"));
        co_return;
    }
    try {
        co_await takeCall(message.data);
    } catch (...) {
        pushLog(QStringLiteral("📞 [EnhancedNotificationService] Incoming call not shown: ")
            + exceptionText(std::current_exception()));
    }
}

// Pushes received in the background: nothing is shown or routed; the system shows the push's own
// notification.
QCoro::Task<> firebaseMessagingBackgroundHandler(RemoteMessage message)
{
    try {
        co_await ensurePushProjectApp();
    } catch (...) {
        pushLog(QStringLiteral("Error initializing push messaging in the background: ")
            + exceptionText(std::current_exception()));
    }
    if (dataText(message.data, "type") == QLatin1String("incoming_call")) {
        co_await handOverIncomingCall(message);
        co_return;
    }
    try {
        QVariantMap properties = pushEventProperties(message);
        properties.insert(QStringLiteral("foreground"), false);
        trackPush("push_notification_received", properties);
    } catch (...) {
        pushLog(QStringLiteral("Error tracking background message: ") + exceptionText(std::current_exception()));
    }
}

void refreshBanStatus()
{
    try {
        BanStatusService::instance().checkBanStatus(true);
    } catch (...) {
        pushLog(QStringLiteral("Failed to refresh ban status: ") + exceptionText(std::current_exception()));
    }
}

bool isBanAction(const QString& action)
{
    return action == QLatin1String("temp_ban") || action == QLatin1String("permanent_ban");
}

struct PushCredentials {
    QString userId;
    QString sessionToken;
};

// The signed-in user's id and session token; none when either is missing.
QCoro::Task<std::optional<PushCredentials>> pushCredentials()
{
    // An empty id or token is no signed-in user either.
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!userId || userId->isEmpty())
        co_return std::nullopt;
    const std::optional<QString> sessionToken = co_await UserSession::instance().token();
    if (!sessionToken || sessionToken->isEmpty())
        co_return std::nullopt;
    co_return PushCredentials { *userId, *sessionToken };
}

QVariantMap tappedData(const Json& object)
{
    QVariantMap data;
    for (auto it = object.begin(); it != object.end(); ++it)
        data.insert(QString::fromStdString(it.key()), WireJson::text(it.value()));
    return data;
}

QString dataLogText(const QVariantMap& data)
{
    QStringList entries;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        const QString value = it.value().toString();
        entries << it.key() + QStringLiteral(": ")
                + (LogRedaction::isPersonalKey(it.key()) ? LogRedaction::personal(value) : value);
    }
    return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
}

Json preferencesJson(const QVariantMap& preferences)
{
    Json body = Json::object();
    for (auto it = preferences.constBegin(); it != preferences.constEnd(); ++it) {
        if (it.value().typeId() == QMetaType::Bool)
            body[it.key().toStdString()] = it.value().toBool();
        else if (it.value().isNull())
            body[it.key().toStdString()] = nullptr;
        else
            body[it.key().toStdString()] = it.value().toString();
    }
    return body;
}

} // namespace

EnhancedNotificationService& EnhancedNotificationService::instance()
{
    static EnhancedNotificationService service;
    return service;
}

QCoro::Task<> EnhancedNotificationService::initialize()
{
    try {
        co_await ensurePushProjectApp();
        QPointer<PushMessagingPlugin> messaging = PluginRegistry::instance().find<PushMessagingPlugin>();
        if (!messaging)
            throw MissingPluginException(
                QStringLiteral("Messaging#instance"), QString::fromLatin1(PushMessagingPlugin::kChannel));
        m_messaging = messaging;
        m_api = std::make_shared<NotificationApiService>();

        try {
            co_await messaging->setForegroundNotificationPresentationOptions(true, true, true);
        } catch (...) {
            pushLog(QStringLiteral("⚠️ Could not set foreground notification presentation options: ")
                + exceptionText(std::current_exception()));
        }

        LocalNotificationsPlugin& notifications
            = PluginRegistry::instance().require<LocalNotificationsPlugin>(QStringLiteral("initialize"));
        attachTapHandler(&notifications);
        if (!co_await notifications.initialize())
            pushLog(QStringLiteral("⚠️ Desktop notifications are not available: no notification service answers"));

        if (messaging && m_handlersAttachedTo != messaging) {
            attachHandlers(messaging);
            // Asked once the handlers are in place; the plugin hands that push out once.
            const std::optional<RemoteMessage> launching = co_await messaging->getInitialMessage();
            if (launching && messaging)
                handleNotificationOpen(*launching, true);
        }
    } catch (...) {
        pushLog(
            QStringLiteral("❌ Error initializing notification service: ") + exceptionText(std::current_exception()));
    }
}

void EnhancedNotificationService::attachTapHandler(LocalNotificationsPlugin* notifications)
{
    if (m_tapsAttachedTo == notifications)
        return;
    m_tapsAttachedTo = notifications;
    connect(notifications, &LocalNotificationsPlugin::notificationTapped, this,
        [this](int id, const QString& payload) { handleNotificationTap(id, payload); });
}

void EnhancedNotificationService::attachHandlers(PushMessagingPlugin* messaging)
{
    m_handlersAttachedTo = messaging;
    connect(messaging, &PushMessagingPlugin::backgroundMessageReceived, this,
        [](const RemoteMessage& message) { firebaseMessagingBackgroundHandler(message); });
    connect(messaging, &PushMessagingPlugin::messageReceived, this,
        [this](const RemoteMessage& message) { handleForegroundMessage(message); });
    connect(messaging, &PushMessagingPlugin::messageOpenedApp, this,
        [this](const RemoteMessage& message) { handleNotificationOpen(message, false); });
}

QCoro::Task<> EnhancedNotificationService::initializeFirebaseMessaging()
{
    try {
        QPointer<PushMessagingPlugin> messaging = m_messaging;
        if (!messaging) {
            pushLog(QStringLiteral("❌ Firebase messaging not initialized"));
            co_return;
        }
        const std::optional<QString> token = co_await messaging->getToken();
        if (!token || token->isEmpty())
            pushLog(QStringLiteral("❌ Failed to get FCM token"));
        else
            co_await registerTokenWithBackend(*token);
        if (messaging && m_refreshListenerAttachedTo != messaging) {
            m_refreshListenerAttachedTo = messaging;
            connect(messaging, &PushMessagingPlugin::tokenRefreshed, this,
                [this](const QString& token) { registerTokenWithBackend(token); });
        }
    } catch (...) {
        pushLog(QStringLiteral("❌ Error initializing push messaging: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> EnhancedNotificationService::registerTokenWithBackend(QString pushToken)
{
    try {
        const std::shared_ptr<NotificationApiService> api = m_api;
        const std::optional<PushCredentials> credentials = co_await pushCredentials();
        if (!credentials || !api) {
            pushLog(QStringLiteral("⚠️ Missing credentials for device registration"));
            co_return;
        }
        const std::optional<QString> installId = co_await DeviceFingerprintService::instance().getDeviceId();
        QString failure;
        try {
            const auto response
                = co_await api->registerPushToken(installId, pushToken, credentials->sessionToken, credentials->userId);
            if (response.success()) {
                trackPush("device_registered_for_push",
                    { { QStringLiteral("platform"), platformName() }, { QStringLiteral("success"), true } });
            } else {
                trackPush("device_registration_failed",
                    { { QStringLiteral("platform"), platformName() },
                        { QStringLiteral("error"), response.error().value_or(QString()) } });
            }
        } catch (...) {
            failure = exceptionText(std::current_exception());
        }
        if (!failure.isEmpty())
            trackPush("device_registration_error", { { QStringLiteral("error"), failure } });
    } catch (...) {
        pushLog(QStringLiteral("❌ Error registering the device: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<std::optional<QString>> EnhancedNotificationService::getDeviceToken()
{
    try {
        for (int attempt = 1; attempt <= kTokenAttempts; ++attempt) {
            QPointer<PushMessagingPlugin> messaging = m_messaging;
            if (!messaging) {
                pushLog(QStringLiteral("⚠️ Firebase Messaging not initialized"));
                co_return std::nullopt;
            }
            std::optional<QString> token;
            QString failure;
            try {
                token = co_await messaging->getToken();
            } catch (...) {
                failure = exceptionText(std::current_exception());
            }
            if (token && !token->isEmpty())
                co_return token;
            if (!failure.isEmpty())
                pushLog(QStringLiteral("❌ Error getting FCM token (attempt %1): ").arg(attempt) + failure);
            if (attempt < kTokenAttempts)
                co_await Clock::delay(attempt * kTokenRetryStepMs);
        }
        pushLog(QStringLiteral("❌ Failed to get FCM token after 3 attempts"));
    } catch (...) {
        pushLog(QStringLiteral("❌ Error getting FCM token: ") + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> EnhancedNotificationService::areNotificationsEnabled()
{
    PermissionHandlerPlugin& permissions
        = PluginRegistry::instance().require<PermissionHandlerPlugin>(QStringLiteral("checkPermissionStatus"));
    co_return co_await permissions.status(AppPermission::notification) == PermissionStatus::granted;
}

QCoro::Task<std::optional<bool>> EnhancedNotificationService::requestPermissions()
{
    pushLog(QStringLiteral("🔔 [EnhancedNotificationService] requestPermissions() called"));
    pushLog(QStringLiteral("⚠️ [EnhancedNotificationService] Unknown platform, returning false"));
    co_return false;
}

QCoro::Task<bool> EnhancedNotificationService::registerDevice()
{
    try {
        const std::optional<QString> pushToken = co_await getDeviceToken();
        if (!pushToken)
            co_return false;
        const std::optional<PushCredentials> credentials = co_await pushCredentials();
        const std::shared_ptr<NotificationApiService> api = m_api;
        if (!credentials || !api)
            co_return false;
        const std::optional<QString> installId = co_await DeviceFingerprintService::instance().getDeviceId();
        const auto response
            = co_await api->registerPushToken(installId, *pushToken, credentials->sessionToken, credentials->userId);
        if (!response.success())
            co_return false;
        Preferences& preferences = Preferences::instance();
        preferences.setString(QStringLiteral("device_token"), *pushToken);
        preferences.setString(QStringLiteral("device_platform"), platformName());
        preferences.saveNotificationEnabled(true);
        trackPush("notification_device_registered",
            { { QStringLiteral("platform"), platformName() }, { QStringLiteral("user_id"), credentials->userId } });
        co_return true;
    } catch (...) {
        pushLog(QStringLiteral("❌ Error registering device: ") + exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> EnhancedNotificationService::updatePreferences(QVariantMap preferences)
{
    try {
        const std::optional<PushCredentials> credentials = co_await pushCredentials();
        const std::shared_ptr<NotificationApiService> api = m_api;
        if (!credentials || !api)
            co_return false;
        const auto response = co_await api->updateNotificationPreferences(
            preferencesJson(preferences), credentials->sessionToken, credentials->userId);
        if (!response.success())
            co_return false;
        trackPush("notification_preferences_updated",
            { { QStringLiteral("preferences"), preferences }, { QStringLiteral("user_id"), credentials->userId } });
        co_return true;
    } catch (...) {
        pushLog(
            QStringLiteral("❌ Error updating notification preferences: ") + exceptionText(std::current_exception()));
    }
    co_return false;
}

void EnhancedNotificationService::routeLaunchNotification()
{
    if (!m_launchData)
        return;
    const QVariantMap data = *m_launchData;
    m_launchData.reset();
    handleNotificationNavigation(data);
}

void EnhancedNotificationService::handleForegroundMessage(const RemoteMessage& message)
{
    const QString type = dataText(message.data, "type");
    if (type == QLatin1String("incoming_call")) {
        handOverIncomingCall(message);
        return;
    }
    QVariantMap properties = pushEventProperties(message);
    properties.insert(QStringLiteral("foreground"), true);
    trackPush("push_notification_received", properties);
    if (type == QLatin1String("match_found") && onMatchFoundPush) {
        const QVariant customRoomId = message.data.value(QStringLiteral("custom_room_id"));
        onMatchFoundPush(dataText(message.data, "room_id"),
            customRoomId.isNull() ? std::nullopt : std::optional(customRoomId.toString()));
        return;
    }
    if (type == QLatin1String("safety_warning")
        && isBanAction(dataText(message.data, "action", QStringLiteral("warn"))))
        refreshBanStatus();
    showLocalNotificationFromRemote(message);
}

void EnhancedNotificationService::handleNotificationOpen(const RemoteMessage& message, bool launchedApp)
{
    trackPush("push_notification_tapped", pushEventProperties(message));
    if (launchedApp)
        m_launchData = message.data;
    else
        handleNotificationNavigation(message.data);
}

void EnhancedNotificationService::handleNotificationTap(int id, const QString& payload)
{
    const std::optional<Json> json = payload.isEmpty() ? std::nullopt : WireJson::tryParse(payload.toUtf8());
    QVariantMap properties { { QStringLiteral("notification_id"), id } };
    if (json && json->is_object())
        properties.insert(QStringLiteral("type"), WireJson::textOr(*json, { "type" }, QString()));
    trackPush("local_notification_tapped", properties);
    if (payload.isEmpty())
        return;
    if (json && json->is_object()) {
        handleNotificationNavigation(tappedData(*json));
        return;
    }
    if (!json)
        pushLog(QStringLiteral("⚠️ Could not parse payload as JSON: ") + payload);
    if (!payload.contains(QLatin1String("type")) || !payload.contains(QLatin1String("dm_message")))
        return;
    static const QRegularExpression channelPattern(QStringLiteral(R"(channel_id:\s*([^,}]+))"));
    static const QRegularExpression senderPattern(QStringLiteral(R"(sender_id:\s*([^,}]+))"));
    const QRegularExpressionMatch channel = channelPattern.match(payload);
    if (!channel.hasMatch())
        return;
    const QRegularExpressionMatch sender = senderPattern.match(payload);
    handleNotificationNavigation({ { QStringLiteral("type"), QStringLiteral("dm_message") },
        { QStringLiteral("channel_id"), channel.captured(1).trimmed() },
        { QStringLiteral("sender_id"), sender.hasMatch() ? sender.captured(1).trimmed() : QString() } });
}

QCoro::Task<> EnhancedNotificationService::showLocalNotificationFromRemote(RemoteMessage message)
{
    try {
        const std::optional<QString> title = message.title   ? message.title
            : message.data.contains(QStringLiteral("title")) ? std::optional(dataText(message.data, "title"))
                                                             : std::nullopt;
        const std::optional<QString> body = message.body    ? message.body
            : message.data.contains(QStringLiteral("body")) ? std::optional(dataText(message.data, "body"))
                                                            : std::nullopt;
        if (!title && !body)
            co_return;
        LocalNotification notification;
        notification.id = ++m_lastNotificationId;
        notification.title = title.value_or(QString());
        notification.body = RemoteNotificationContent::readableBody(body.value_or(QString()));
        RemoteNotificationContent::setChannel(notification, dataText(message.data, "type"));
        notification.payload = RemoteNotificationContent::payload(message.data);
        LocalNotificationsPlugin& notifications
            = PluginRegistry::instance().require<LocalNotificationsPlugin>(QStringLiteral("show"));
        co_await notifications.show(notification);
    } catch (...) {
        pushLog(QStringLiteral("❌ Error showing local notification: ") + exceptionText(std::current_exception()));
    }
}

void EnhancedNotificationService::handleNotificationNavigation(const QVariantMap& data)
{
    const QString type = dataText(data, "type");
    pushLog(QStringLiteral("🔔 Handling notification navigation: ") + dataLogText(data));
    if (type == QLatin1String("dm_message")) {
        const QString channelId = dataText(data, "channel_id");
        if (channelId.isEmpty())
            return;
        const QString senderId = dataText(data, "sender_id");
        trackPush("dm_notification_tapped",
            { { QStringLiteral("channel_id"), channelId }, { QStringLiteral("sender_id"), senderId } });
        if (onDmNotificationTap)
            onDmNotificationTap(channelId, senderId, QString());
    } else if (type == QLatin1String("party_invite")) {
        const QString partyId = dataText(data, "party_id");
        if (partyId.isEmpty() || !onPartyInviteTap)
            return;
        trackPush("party_invite_notification_tapped", { { QStringLiteral("party_id"), partyId } });
        onPartyInviteTap(partyId);
    } else if (type == QLatin1String("friend_request_received") || type == QLatin1String("friend_request_expiring")) {
        trackPush("friend_request_notification_tapped", { { QStringLiteral("type"), type } });
        if (onFriendRequestTap)
            onFriendRequestTap();
    } else if (type == QLatin1String("friend_request_accepted")) {
        const QString friendUserId = dataText(data, "friend_user_id");
        trackPush("friend_accepted_notification_tapped", { { QStringLiteral("friend_user_id"), friendUserId } });
        if (onFriendAcceptedTap && !friendUserId.isEmpty())
            onFriendAcceptedTap(friendUserId);
    } else if (type == QLatin1String("low_coin_balance")) {
        trackPush("low_coin_notification_tapped", {});
        if (onCoinsNotificationTap)
            onCoinsNotificationTap();
    } else if (type == QLatin1String("welcome_series") || type == QLatin1String("first_call_nudge")
        || type == QLatin1String("inactivity_reengagement")) {
        const QString screen = dataText(data, "screen", QStringLiteral("main"));
        trackPush("engagement_notification_tapped",
            { { QStringLiteral("type"), type }, { QStringLiteral("screen"), screen } });
        if (onEngagementTap)
            onEngagementTap(screen);
    } else if (type == QLatin1String("friend_request_declined") || type == QLatin1String("friend_request_expired")) {
        trackPush("friend_refund_notification_tapped", { { QStringLiteral("type"), type } });
        if (onCoinsNotificationTap)
            onCoinsNotificationTap();
    } else if (type == QLatin1String("missed_call")) {
        const QString callerUserId = dataText(data, "caller_user_id");
        trackPush("missed_call_notification_tapped", { { QStringLiteral("caller_user_id"), callerUserId } });
        if (onMissedCallTap && !callerUserId.isEmpty())
            onMissedCallTap(callerUserId, dataText(data, "caller_name"));
    } else if (type == QLatin1String("surge_online")) {
        trackPush(
            "surge_online_notification_tapped", { { QStringLiteral("queue_size"), dataText(data, "queue_size") } });
        if (onSurgeOnlineTap)
            onSurgeOnlineTap();
    } else if (type == QLatin1String("safety_warning")) {
        const QString action = dataText(data, "action", QStringLiteral("warn"));
        trackPush("safety_warning_notification_tapped",
            { { QStringLiteral("action"), action },
                { QStringLiteral("violation_type"), dataText(data, "violation_type") } });
        if (isBanAction(action))
            refreshBanStatus();
    } else {
        pushLog(QStringLiteral("ℹ️ Unhandled notification type: ") + type);
    }
}
