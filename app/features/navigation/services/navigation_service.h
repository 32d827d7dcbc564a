#pragma once

#include "app/api/chat/chat_api.h"
#include "app/features/navigation/models/onboarding_progress.h"
#include "app/features/navigation/models/user_stats.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

// The side menu's loads. Each reads the local caches, refreshes them from the backend where it
// says so, and never raises: a failure is logged and gives none or an empty list.
//
// Cache keys (StorageService): "userName", "cached_user_data", "userHandle", "cached_sessions",
// "cached_streaks", "cached_intake".
class NavigationService {
public:
    // The intake has this many questions when the backend does not say.
    static constexpr qint64 kDefaultIntakeTotal = 18;

    NavigationService();

    // From the caches alone: premium when the cached record says the user pays, or a local flag
    // says they bought premium. Also keeps "userName" filled.
    std::optional<UserStats> loadCachedUserStats() const;
    // Refreshes the caches from the backend, then reads them.
    QCoro::Task<std::optional<UserStats>> loadUserStats() const;
    // None once the intake is complete; else the cached progress, or the backend's (cached).
    QCoro::Task<std::optional<OnboardingProgress>> loadOnboardingProgress() const;
    // Forgets the cached progress, then loads it again.
    QCoro::Task<std::optional<OnboardingProgress>> refreshOnboardingProgress() const;
    // The last three past sessions, the latest first: from the cache, else from the backend.
    QCoro::Task<QList<SessionsData>> loadRecentSessions() const;
    QCoro::Task<bool> hasRatedApp() const;

private:
    // Fills the user record, handle, sessions and streak caches, one request after another; the
    // first failure ends the run, and what was written stays.
    QCoro::Task<> fetchFreshUserStats() const;

    ChatApi m_chatApi;
};
