#pragma once

#include "app/features/navigation/services/navigation_service.h"

#include <QCoro/QCoroTask>

// Makes the side menu's intake progress current again after intake answers were saved. Callers
// do not wait for it; the outcome only goes to the log.
class OnboardingProgressRefreshService {
public:
    // The app's one service, made on first use.
    static OnboardingProgressRefreshService& instance();

    // Drops the cached progress and loads it again; never raises.
    QCoro::Task<> refreshProgress();

private:
    OnboardingProgressRefreshService() = default;

    NavigationService m_navigationService;
};
