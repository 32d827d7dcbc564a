#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Push notifications and what a tapped one opens. Placeholder until the notifications area builds
// the push set-up; the tap callbacks are the real ones: the root view fills them, the tap router
// calls each only when it is set.
class EnhancedNotificationService {
public:
    static EnhancedNotificationService& instance();

    // Sets up push messaging and local notifications; never raises.
    QCoro::Task<> initialize();
    // Whether the user allows notifications: true only when granted. As on macOS, this build
    // answers false without asking the system.
    QCoro::Task<std::optional<bool>> requestPermissions();
    // Registers this installation's push token with the backend; never raises.
    QCoro::Task<> initializeFirebaseMessaging();

    // channel id, sender id, sender name
    static inline std::function<void(const QString&, const QString&, const QString&)> onDmNotificationTap;
    // party id
    static inline std::function<void(const QString&)> onPartyInviteTap;
    static inline std::function<void()> onFriendRequestTap;
    // friend user id
    static inline std::function<void(const QString&)> onFriendAcceptedTap;
    static inline std::function<void()> onCreditsWalletTap;
    // screen name ("main" when the notification names none)
    static inline std::function<void(const QString&)> onEngagementTap;
    // caller user id, caller name
    static inline std::function<void(const QString&, const QString&)> onMissedCallTap;
    static inline std::function<void()> onSurgeOnlineTap;

private:
    EnhancedNotificationService() = default;
};
