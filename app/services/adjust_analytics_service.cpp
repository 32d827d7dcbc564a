#include "app/services/adjust_analytics_service.h"

#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"

AdjustAnalyticsService& AdjustAnalyticsService::instance()
{
    static AdjustAnalyticsService service;
    return service;
}

AdjustAnalyticsService& adjustAnalytics()
{
    return AdjustAnalyticsService::instance();
}

QCoro::Task<> AdjustAnalyticsService::initialize()
{
    if (m_initialized)
        co_return;
    AttributionPlugin& sdk = PluginRegistry::instance().require<AttributionPlugin>(QStringLiteral("start"));
    sdk.start({
        .appToken = EnvConfig::adjustAppToken(),
        .environment = QStringLiteral("production"),
        .logLevel = QStringLiteral("warn"),
    });
    m_sdk = &sdk;
    m_initialized = true;
}

void AdjustAnalyticsService::trackEvent(
    const AttributionPlugin::Parameters& callbackParameters, const QString& eventToken)
{
    // Also nothing once the SDK has gone with the registry's plugins.
    if (!m_initialized || !m_sdk)
        return;
    m_sdk->trackEvent({ .eventToken = eventToken, .callbackParameters = callbackParameters });
}

void AdjustAnalyticsService::trackWeekRetention(const QString& userId, int daysSinceSignup)
{
    trackEvent({ { QStringLiteral("user_id"), userId },
                   { QStringLiteral("days_since_signup"), QString::number(daysSinceSignup) } },
        EnvConfig::adjustWeekRetentionToken());
}
