#include "app/core/analytics/analytics_tracking_mixin.h"

#include "app/core/analytics/mixpanel_analytics_service.h"

void AnalyticsTrackingMixin::trackScreenView() const
{
    QVariantMap properties;
    try {
        properties = screenProperties();
    } catch (...) {
        properties.clear();
    }
    mixpanelAnalytics().trackScreen(screenName(), properties);
}
