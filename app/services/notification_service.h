#pragma once

#include <QCoro/QCoroTask>

// The older local-notification service. It asks the local-notification plugin for settings with
// no part for this platform, which the plugin refuses, so it installs nothing: taps of local
// notifications stay with EnhancedNotificationService.
class NotificationService {
public:
    // Always raises std::invalid_argument (the plugin's refusal); the root view logs it.
    static QCoro::Task<> init();
};
