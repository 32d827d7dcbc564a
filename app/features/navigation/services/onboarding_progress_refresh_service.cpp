/*
 * Runs the intake progress reload for callers that do not wait for it, and turns the outcome into
 * a log line.
 */
#include "app/features/navigation/services/onboarding_progress_refresh_service.h"

#include "app/utils/exception_text.h"

#include <QDebug>

OnboardingProgressRefreshService& OnboardingProgressRefreshService::instance()
{
    // The first call builds the service and it lives until the program exits, so the
    // NavigationService inside it stays valid for a reload still under way.
    static OnboardingProgressRefreshService service;
    return service;
}

QCoro::Task<> OnboardingProgressRefreshService::refreshProgress()
{
    try {
        const std::optional<OnboardingProgress> progress = co_await m_navigationService.refreshOnboardingProgress();
        if (progress)
            qDebug().noquote() << QStringLiteral("[OnboardingProgressRefresh] Progress refreshed: %1/%2")
                                      .arg(progress->completed)
                                      .arg(progress->total);
        else
            qDebug().noquote() << "[OnboardingProgressRefresh] No progress came back";
    } catch (...) {
        qDebug().noquote() << "[OnboardingProgressRefresh] Refresh failed: " + exceptionText(std::current_exception());
    }
}
