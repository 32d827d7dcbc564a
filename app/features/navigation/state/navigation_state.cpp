/*
 * Stores each new value first and emits changed() second, so a slot that reads the state back sees
 * the new value. No setter compares with the old value: setting the same one again is announced
 * too.
 */
#include "app/features/navigation/state/navigation_state.h"

NavigationState::NavigationState(QObject* parent)
    : QObject(parent)
{
}

void NavigationState::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

void NavigationState::setUserStats(std::optional<UserStats> stats)
{
    m_userStats = stats;
    emit changed();
}

void NavigationState::setOnboardingProgress(std::optional<OnboardingProgress> progress)
{
    m_onboardingProgress = progress;
    emit changed();
}

void NavigationState::setRecentSessions(QList<SessionsData> sessions)
{
    m_recentSessions = std::move(sessions);
    emit changed();
}

void NavigationState::setHasRatedApp(bool rated)
{
    m_hasRatedApp = rated;
    emit changed();
}
