/*
 * Runs the menu's loads and feeds their results to NavigationState. Cached stats go in before the
 * first wait; the four loads then start side by side, and their results are written only after all
 * four have ended. The controller may be destroyed during a wait, so results stay in local
 * variables until self has been checked.
 */
#include "app/features/navigation/state/navigation_controller.h"

#include "app/features/navigation/services/navigation_service.h"
#include "app/features/navigation/state/navigation_state.h"
#include "app/utils/exception_text.h"

#include <QPointer>

namespace {

// Rebuilds the cached intake progress for the next opening; nobody waits for it.
QCoro::Task<> refreshOnboardingProgressInBackground(std::shared_ptr<NavigationService> service)
{
    // The shared pointer lives in this coroutine's frame and keeps the service alive until the
    // reload ends, even if the controller goes first.
    co_await service->refreshOnboardingProgress();
}

} // namespace

NavigationController::NavigationController(QObject* parent)
    : QObject(parent)
    , m_service(std::make_shared<NavigationService>())
    , m_state(new NavigationState(this))
{
}

NavigationController::~NavigationController() = default;

QCoro::Task<> NavigationController::initialize()
{
    QPointer<NavigationController> self(this);
    const std::shared_ptr<NavigationService> service = m_service;
    // Counts overlapping runs: a refresh during the first load makes it 2, and isInitializing
    // turns false only after both have ended.
    ++m_runs;
    try {
        m_state->setLoading(true);
        // The entries show as soon as the cached stats are read, before the requests end.
        if (const std::optional<UserStats> cached = service->loadCachedUserStats()) {
            m_state->setUserStats(cached);
            m_state->setLoading(false);
        }
        // All four run together.
        QCoro::Task<std::optional<UserStats>> statsTask = service->loadUserStats();
        QCoro::Task<std::optional<OnboardingProgress>> progressTask = service->loadOnboardingProgress();
        QCoro::Task<QList<SessionsData>> sessionsTask = service->loadRecentSessions();
        QCoro::Task<bool> ratedTask = service->hasRatedApp();
        // The tasks began when they were called, so awaiting them in turn takes about as long as
        // the slowest, not the sum.
        const std::optional<UserStats> stats = co_await std::move(statsTask);
        const std::optional<OnboardingProgress> progress = co_await std::move(progressTask);
        const QList<SessionsData> sessions = co_await std::move(sessionsTask);
        const bool rated = co_await std::move(ratedTask);
        if (!self)
            co_return;
        m_state->setUserStats(stats);
        m_state->setOnboardingProgress(progress);
        m_state->setRecentSessions(sessions);
        m_state->setHasRatedApp(rated);
        if (!m_state->onboardingProgress())
            refreshOnboardingProgressInBackground(service);
    } catch (...) {
        qDebug().noquote() << "Error initializing navigation: " + exceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    --m_runs;
    m_state->setLoading(false);
}

QCoro::Task<> NavigationController::refresh()
{
    return initialize();
}
