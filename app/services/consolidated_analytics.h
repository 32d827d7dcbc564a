#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

class MixpanelAnalyticsService;

// Names the app-wide lifecycle and engagement events and the user-profile properties that go with
// them, so that callers repeat no event names or keys. Given properties follow the fixed ones, so a
// given key wins. Profile properties and counters change only while the analytics service is
// initialised (never, on this desktop); the events wait in its queue.
class ConsolidatedAnalytics {
public:
    // Which counters incrementUserCounter raises: each one given, whatever its value.
    struct UserCounters {
        std::optional<int> messages = std::nullopt;
        std::optional<int> sessions = std::nullopt;
    };

    explicit ConsolidatedAnalytics(MixpanelAnalyticsService& analytics);

    void trackAppForeground();
    void trackAppBackground();
    void trackSessionCreated(
        const std::optional<QString>& sessionId, const QString& source, const QVariantMap& properties = {});
    // sessionId is empty when there is none; the time to activation is sent only when known.
    void trackUserActivated(
        const QString& sessionId, std::optional<qint64> timeToActivationMs, const QVariantMap& properties = {});
    void trackUserEngaged(int daysSinceSignup, int totalMessages, int totalSessions);
    void trackUserBecamePowerUser(int daysSinceSignup, int totalMessages, int totalSessions);

    // Mark the user's profile with the milestone and its local date.
    void setUserActivated();
    void setUserEngaged();
    void setUserPowerUser();
    void incrementUserCounter(const UserCounters& counters);

private:
    void setUserMilestone(const QString& flag, const QString& dateKey);

    MixpanelAnalyticsService& m_analytics;
};

// The single ConsolidatedAnalytics, over mixpanelAnalytics().
ConsolidatedAnalytics& consolidatedAnalytics();
