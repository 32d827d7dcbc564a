#include "app/services/consolidated_analytics.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/utils/iso_date_time.h"

namespace {

QVariantMap engagementProperties(int daysSinceSignup, int totalMessages, int totalSessions)
{
    return {
        { QStringLiteral("total_sessions"), totalSessions },
        { QStringLiteral("total_messages"), totalMessages },
        { QStringLiteral("days_since_signup"), daysSinceSignup },
    };
}

} // namespace

ConsolidatedAnalytics& consolidatedAnalytics()
{
    static ConsolidatedAnalytics analytics(mixpanelAnalytics());
    return analytics;
}

ConsolidatedAnalytics::ConsolidatedAnalytics(MixpanelAnalyticsService& analytics)
    : m_analytics(analytics)
{
}

void ConsolidatedAnalytics::trackAppForeground()
{
    m_analytics.track(QStringLiteral("app_foreground"));
}

void ConsolidatedAnalytics::trackAppBackground()
{
    m_analytics.track(QStringLiteral("app_background"));
}

void ConsolidatedAnalytics::trackSessionCreated(
    const std::optional<QString>& sessionId, const QString& source, const QVariantMap& properties)
{
    QVariantMap out;
    if (sessionId)
        out.insert(QStringLiteral("session_id"), *sessionId);
    out.insert(QStringLiteral("source"), source);
    out.insert(properties);
    m_analytics.track(QStringLiteral("session_created"), out);
}

void ConsolidatedAnalytics::trackUserActivated(
    const QString& sessionId, std::optional<qint64> timeToActivationMs, const QVariantMap& properties)
{
    QVariantMap out { { QStringLiteral("session_id"), sessionId } };
    if (timeToActivationMs)
        out.insert(QStringLiteral("time_to_activation_ms"), *timeToActivationMs);
    out.insert(properties);
    m_analytics.track(QStringLiteral("user_activated"), out);
}

void ConsolidatedAnalytics::trackUserEngaged(int daysSinceSignup, int totalMessages, int totalSessions)
{
    m_analytics.track(
        QStringLiteral("user_engaged"), engagementProperties(daysSinceSignup, totalMessages, totalSessions));
}

void ConsolidatedAnalytics::trackUserBecamePowerUser(int daysSinceSignup, int totalMessages, int totalSessions)
{
    m_analytics.track(
        QStringLiteral("user_became_power_user"), engagementProperties(daysSinceSignup, totalMessages, totalSessions));
}

void ConsolidatedAnalytics::setUserMilestone(const QString& flag, const QString& dateKey)
{
    m_analytics.setUserProperties({ { flag, true }, { dateKey, IsoDateTime::now().toString() } });
}

void ConsolidatedAnalytics::setUserActivated()
{
    setUserMilestone(QStringLiteral("has_activated"), QStringLiteral("activation_date"));
}

void ConsolidatedAnalytics::setUserEngaged()
{
    setUserMilestone(QStringLiteral("is_engaged"), QStringLiteral("engagement_date"));
}

void ConsolidatedAnalytics::setUserPowerUser()
{
    setUserMilestone(QStringLiteral("is_power_user"), QStringLiteral("power_user_date"));
}

void ConsolidatedAnalytics::incrementUserCounter(const UserCounters& counters)
{
    if (counters.sessions)
        m_analytics.incrementUserProperty(QStringLiteral("total_sessions"));
    if (counters.messages)
        m_analytics.incrementUserProperty(QStringLiteral("total_messages"));
}
