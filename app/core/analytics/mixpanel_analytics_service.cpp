#include "app/core/analytics/mixpanel_analytics_service.h"

#include "app/config/build_decisions.h"
#include "app/config/env_config.h"
#include "app/platform/device_info_plugin.h"
#include "app/platform/package_info_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/product_analytics_plugin.h"
#include "app/platform/shared_preferences.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/uuid_generator.h"
#include "packages/core/clock/clock.h"
#include "packages/core/domain/entities/value_text.h"

#include <QRegularExpression>

#include <typeinfo>

namespace {

const QString kChatResponseTimer = QStringLiteral("chat_response_time");

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
}

QVariant cleanValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return IsoDateTime::fromDateTime(value.toDateTime()).toString();
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return MixpanelAnalyticsService::cleanProperties(value.toMap());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList out;
        for (const QVariant& item : value.toList())
            out << cleanValue(item);
        return out;
    }
    default:
        return value;
    }
}

void insertIfSet(QVariantMap& map, const char* key, const std::optional<QString>& value)
{
    if (value)
        map.insert(QString::fromLatin1(key), *value);
}

} // namespace

MixpanelAnalyticsService& MixpanelAnalyticsService::instance()
{
    static MixpanelAnalyticsService service;
    return service;
}

MixpanelAnalyticsService& mixpanelAnalytics()
{
    return MixpanelAnalyticsService::instance();
}

QVariantMap MixpanelAnalyticsService::cleanProperties(const QVariantMap& properties)
{
    QVariantMap out;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (!isNull(it.value()))
            out.insert(it.key(), cleanValue(it.value()));
    }
    return out;
}

QString MixpanelAnalyticsService::formatEventName(const QString& eventName)
{
    if (eventName.isEmpty())
        return eventName;
    static const QRegularExpression separators(QStringLiteral("[_-]+"));
    QString spaced = eventName;
    spaced.replace(separators, QStringLiteral(" "));
    QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    const QString formatted = words.join(QLatin1Char(' '));
    return formatted.isEmpty() ? eventName : formatted;
}

void MixpanelAnalyticsService::track(
    const QString& eventName, const std::optional<QVariantMap>& properties, double value)
{
    PendingEvent event { eventName,
        properties ? std::optional<QVariantMap>(cleanProperties(*properties)) : std::nullopt, value };
    if (!isInitialized()) {
        // The queue keeps the oldest events; later ones are dropped.
        if (pendingCount() < kMaxPendingEvents)
            m_pending.push_back(std::move(event));
        return;
    }
    send(event);
}

void MixpanelAnalyticsService::send(const PendingEvent& event)
{
    QVariantMap properties = m_superProperties;
    insertIfSet(properties, "session_id", m_sessionId);
    insertIfSet(properties, "user_id", m_userId);
    insertIfSet(properties, "screen", m_currentScreen);
    properties.insert(QStringLiteral("value"), event.value);
    properties.insert(QStringLiteral("event_key"), event.eventName);
    properties.insert(QStringLiteral("timestamp_ms"), Clock::instance().nowMs());
    if (event.properties)
        properties.insert(*event.properties);
    properties.removeIf([](const auto& entry) { return isNull(entry.value()); });
    m_client->track(formatEventName(event.eventName), properties);
}

QCoro::Task<> MixpanelAnalyticsService::initialize()
{
    if (isInitialized())
        co_return;
    ProductAnalyticsPlugin& sdk
        = PluginRegistry::instance().require<ProductAnalyticsPlugin>(QStringLiteral("initialize"));
    QPointer<ProductAnalyticsPlugin> client(&sdk);
    const QString token = EnvConfig::mixpanelToken();
    co_await sdk.initialize(token, false, false);
    if (!client)
        co_return;
    client->setLoggingEnabled(false);
    m_client = client;

    SharedPreferences& prefs = SharedPreferences::instance();
    m_deviceId = prefs.getString(QString::fromLatin1(kDeviceIdKey));
    if (!m_deviceId) {
        m_deviceId = UuidGenerator::generateV4();
        prefs.setString(QString::fromLatin1(kDeviceIdKey), *m_deviceId);
    }

    try {
        const PackageInfo package
            = PluginRegistry::instance().require<PackageInfoPlugin>(QStringLiteral("getAll")).packageInfo();
        m_appVersion = package.version + QLatin1Char('+') + package.buildNumber;
        m_platform = QString::fromLatin1(BuildDecisions::kPlatformName);
        const DeviceInfo device
            = PluginRegistry::instance().require<DeviceInfoPlugin>(QStringLiteral("macOsInfo")).deviceInfo();
        m_osVersion
            = QStringLiteral("%1.%2.%3").arg(device.majorVersion).arg(device.minorVersion).arg(device.patchVersion);
        m_deviceModel = device.model;
    } catch (const std::exception&) {
        // Without device information these properties are simply absent.
    }

    if (m_deviceId)
        m_client->identify(*m_deviceId);

    QVariantMap super;
    insertIfSet(super, "device_id", m_deviceId);
    insertIfSet(super, "platform", m_platform);
    insertIfSet(super, "os_version", m_osVersion);
    insertIfSet(super, "device_model", m_deviceModel);
    insertIfSet(super, "app_version", m_appVersion);
    m_superProperties = super;
    if (!super.isEmpty())
        m_client->registerSuperProperties(super);

    m_sessionId = QString::number(Clock::instance().nowMs()) + QLatin1Char('-') + UuidGenerator::generateV4().left(8);
    track(QStringLiteral("session_started"),
        QVariantMap { { QStringLiteral("session_id"), *m_sessionId }, { QStringLiteral("device_id"), *m_deviceId } });

    QVariantMap launch;
    launch.insert(QStringLiteral("platform"), m_platform ? QVariant(*m_platform) : QVariant());
    launch.insert(QStringLiteral("os_version"), m_osVersion ? QVariant(*m_osVersion) : QVariant());
    launch.insert(QStringLiteral("app_version"), m_appVersion ? QVariant(*m_appVersion) : QVariant());
    launch.insert(QStringLiteral("device_model"), m_deviceModel ? QVariant(*m_deviceModel) : QVariant());
    track(QStringLiteral("app_launch"), launch);

    std::deque<PendingEvent> queued;
    queued.swap(m_pending);
    for (const PendingEvent& event : queued)
        send(event);
}

void MixpanelAnalyticsService::setUserId(const QString& userId)
{
    m_userId = userId;
    if (!isInitialized())
        return;
    if (!userId.isEmpty()) {
        if (m_deviceId && *m_deviceId != userId)
            m_client->alias(userId, *m_deviceId);
        m_client->identify(userId);
        m_client->setPeopleProperty(QStringLiteral("user_id"), userId);
        track(QStringLiteral("user_identified"), QVariantMap { { QStringLiteral("user_id"), userId } });
    } else {
        m_client->reset();
        if (m_deviceId)
            m_client->identify(*m_deviceId);
    }
}

void MixpanelAnalyticsService::trackScreen(const QString& screenName, const QVariantMap& properties)
{
    m_currentScreen = screenName;
    QVariantMap out { { QStringLiteral("screen_name"), screenName } };
    if (properties.contains(QStringLiteral("previous_screen")))
        out.insert(QStringLiteral("previous_screen"), properties.value(QStringLiteral("previous_screen")));
    out.insert(properties);
    track(QStringLiteral("screen_view"), out);
}

void MixpanelAnalyticsService::trackWithError(
    const QString& errorMessage, const QString& errorType, const QVariantMap& properties)
{
    QVariantMap out { { QStringLiteral("error_message"), errorMessage }, { QStringLiteral("error_type"), errorType } };
    out.insert(properties);
    track(QStringLiteral("error"), out);
}

void MixpanelAnalyticsService::trackError(const QString& error, const QVariantMap& properties)
{
    trackWithError(error, QStringLiteral("String"), properties);
}

void MixpanelAnalyticsService::trackError(const std::exception& error, const QVariantMap& properties)
{
    trackWithError(QString::fromUtf8(error.what()), ValueText::demangledTypeName(typeid(error).name()), properties);
}

void MixpanelAnalyticsService::trackChatMessage(const QString& chatStep, const QVariantMap& properties)
{
    QString event = QStringLiteral("chat_flow_event");
    if (chatStep == QLatin1String("send_attempt"))
        event = QStringLiteral("chat_message_sent");
    else if (chatStep == QLatin1String("response_received"))
        event = QStringLiteral("chat_response_received");
    else if (chatStep == QLatin1String("response_error"))
        event = QStringLiteral("chat_response_failed");
    QVariantMap out { { QStringLiteral("chat_step"), chatStep } };
    out.insert(properties);
    track(event, out);
}

void MixpanelAnalyticsService::trackButtonClick(const QVariantMap& properties)
{
    QVariantMap out { { QStringLiteral("button"), QStringLiteral("send_message") } };
    out.insert(properties);
    track(QStringLiteral("button_click"), out);
}

void MixpanelAnalyticsService::startTimer()
{
    m_timerStartMs = Clock::instance().monotonicMs();
}

void MixpanelAnalyticsService::endTimer()
{
    if (!m_timerStartMs)
        return;
    const qint64 durationMs = Clock::instance().monotonicMs() - *m_timerStartMs;
    m_timerStartMs.reset();
    track(QStringLiteral("timing"),
        QVariantMap { { QStringLiteral("label"), kChatResponseTimer }, { QStringLiteral("duration_ms"), durationMs } },
        static_cast<double>(durationMs));
}

void MixpanelAnalyticsService::setUserProperties(const QVariantMap& properties)
{
    if (!isInitialized())
        return;
    const QVariantMap cleaned = cleanProperties(properties);
    for (auto it = cleaned.cbegin(); it != cleaned.cend(); ++it)
        m_client->setPeopleProperty(it.key(), it.value());
}

void MixpanelAnalyticsService::incrementUserProperty(const QString& property)
{
    if (isInitialized())
        m_client->incrementPeopleProperty(property, 1.0);
}
