#pragma once

#include "app/features/navigation/models/onboarding_progress.h"
#include "app/features/navigation/models/user_stats.h"
#include "app/models/sessions_data.h"

#include <QList>
#include <QObject>

#include <optional>

// What the side menu shows: whether it is loading, the user's stats and intake progress. It
// also keeps the recent sessions and the rated-app flag that the loads bring. Every change is
// announced with changed().
class NavigationState : public QObject {
    Q_OBJECT
public:
    explicit NavigationState(QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    const std::optional<UserStats>& userStats() const { return m_userStats; }
    const std::optional<OnboardingProgress>& onboardingProgress() const { return m_onboardingProgress; }
    const QList<SessionsData>& recentSessions() const { return m_recentSessions; }
    bool hasRatedApp() const { return m_hasRatedApp; }

    void setLoading(bool loading);
    void setUserStats(std::optional<UserStats> stats);
    void setOnboardingProgress(std::optional<OnboardingProgress> progress);
    void setRecentSessions(QList<SessionsData> sessions);
    void setHasRatedApp(bool rated);

signals:
    void changed();

private:
    bool m_isLoading = false;
    std::optional<UserStats> m_userStats;
    std::optional<OnboardingProgress> m_onboardingProgress;
    QList<SessionsData> m_recentSessions;
    bool m_hasRatedApp = false;
};
