#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class ClockTimer;
class QEvent;
class QScrollBar;
class QWidget;

// What the root view does while it lives: starts the app-wide services that need a running view,
// installs the routes that notification taps open, follows the app's lifecycle, and keeps the
// display awake while the user is active (ten minutes without a tap, pan, pinch or scroll release
// it). Created by the root view, which it watches for activity; disposed with it.
class MyAppState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWakelockTimeoutMs = 10 * 60 * 1000;
    static constexpr qint64 kUpdateCheckDelayMs = 2000;

    // Starts the services; root is the view whose input counts as user activity.
    explicit MyAppState(QWidget* root);
    ~MyAppState() override;

    void didChangeAppLifecycleState(AppLifecycleState state);
    bool isWakelockTimerActive() const;

    // Fills the notification service's tap callbacks; they stay for the life of the process.
    static void installNotificationTapCallbacks();
    // Hands the incoming-call pushes to the call service, which is not started on this desktop.
    static void routeIncomingCallPushes();
    // Lets the deep-link service open routes of the app's route table on the root navigator.
    static void installLinkRoutes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScrolling(QScrollBar* bar);
    void onScrolled();
    void onUserActivity();
    void resetWakelockTimer();
    void cancelWakelockTimer();
    static void setWakelock(bool enabled);

    void initializeAnalytics();
    void initializeAdjust();
    void initializeMetaSdk();
    QCoro::Task<> initializeNotificationService();
    QCoro::Task<> initializeUpdateChecker();
    QCoro::Task<> checkForUpdates();

    QPointer<QWidget> m_root;
    ClockTimer* m_wakelockTimer = nullptr;
    // The last input event taken as activity: one event travels up through several widgets.
    const QEvent* m_lastActivityEvent = nullptr;
    quint64 m_lastActivityTimestamp = 0;
};
