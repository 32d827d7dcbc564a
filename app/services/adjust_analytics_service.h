#pragma once

#include "app/platform/attribution_plugin.h"

#include <QPointer>

#include <QCoro/QCoroTask>

// Attribution events, identified by the event tokens the attribution service issues. Events sent
// before the SDK is started are dropped, not queued; the desktop never starts it, as on macOS.
class AdjustAnalyticsService {
public:
    static AdjustAnalyticsService& instance();

    // Starts the SDK once, for production, logging warnings. Raises when no SDK answers.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    // Sends one event with its callback parameters; nothing before initialize.
    void trackEvent(const AttributionPlugin::Parameters& callbackParameters, const QString& eventToken);
    // The week-retention event: the user id and the whole days since sign-up, nothing else.
    void trackWeekRetention(const QString& userId, int daysSinceSignup);

private:
    AdjustAnalyticsService() = default;

    bool m_initialized = false;
    QPointer<AttributionPlugin> m_sdk;
};

// The single AdjustAnalyticsService.
AdjustAnalyticsService& adjustAnalytics();
