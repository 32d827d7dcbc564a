#include "app/services/consolidated_analytics.h"

#include "app/core/analytics/mixpanel_analytics_service.h"

void ConsolidatedAnalytics::trackAppForeground()
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("app_foreground"));
}

void ConsolidatedAnalytics::trackAppBackground()
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("app_background"));
}
