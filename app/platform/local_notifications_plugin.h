#pragma once

#include "app/platform/platform_plugin.h"

#include <QCoro/QCoroTask>

// A notification the app shows itself. The channel groups notifications by importance: a high
// one asks the desktop to draw more attention.
struct LocalNotification {
    int id = 0;
    QString title;
    QString body;
    QString payload;
    QString channelId;
    QString channelName;
    QString channelDescription;
    bool highImportance = false;
};

// Notifications shown by the app itself; a click comes back through notificationTapped.
class LocalNotificationsPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/local_notifications";
    using PlatformPlugin::PlatformPlugin;

    // False when the desktop has no notification service to talk to.
    virtual QCoro::Task<bool> initialize() = 0;
    // Raises PlatformException when the notification cannot be shown.
    virtual QCoro::Task<> show(LocalNotification notification) = 0;
    virtual QCoro::Task<> cancel(int id) = 0;

signals:
    void notificationTapped(int id, const QString& payload);
};
