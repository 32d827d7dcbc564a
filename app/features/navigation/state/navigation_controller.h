#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

class NavigationService;
class NavigationState;

// Loads the side menu's data into its state: the cached stats at once, then the fresh stats,
// the intake progress, the recent sessions and the rated-app flag together. Destroying the
// controller (with its state) while a load runs is safe: the load finishes without touching it.
class NavigationController : public QObject {
    Q_OBJECT
public:
    explicit NavigationController(QObject* parent = nullptr);
    ~NavigationController() override;

    NavigationState& state() const { return *m_state; }

    // Never raises; a failure is logged and ends with the state not loading.
    QCoro::Task<> initialize();
    // Runs initialize again.
    QCoro::Task<> refresh();
    // Whether an initialize (or refresh) is still under way.
    bool isInitializing() const { return m_runs > 0; }

private:
    // Shared with the loads under way, which may outlive the controller.
    std::shared_ptr<NavigationService> m_service;
    NavigationState* m_state;
    int m_runs = 0;
};
