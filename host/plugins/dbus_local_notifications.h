#pragma once

#include "app/platform/local_notifications_plugin.h"

#include <QHash>

#include <optional>

// Desktop notifications through org.freedesktop.Notifications; a click on one is reported back
// with the payload it was shown with. A high-importance channel asks for critical urgency, any
// other for normal; desktopEntry (the app's desktop file name) lets the desktop show the app's
// name and icon.
class DBusLocalNotifications final : public LocalNotificationsPlugin {
    Q_OBJECT
public:
    explicit DBusLocalNotifications(QString desktopEntry = {}, QObject* parent = nullptr);

    QCoro::Task<bool> initialize() override;
    QCoro::Task<> show(LocalNotification notification) override;
    QCoro::Task<> cancel(int id) override;

private slots:
    void onActionInvoked(uint serverId, const QString& action);
    void onNotificationClosed(uint serverId, uint reason);

private:
    // Whether the server reads markup in bodies, asked once.
    QCoro::Task<bool> bodyMarkup();

    struct Shown {
        int id = 0;
        QString payload;
    };
    QString m_desktopEntry;
    bool m_initialized = false;
    std::optional<bool> m_bodyMarkup;
    QHash<uint, Shown> m_shown; // by the server's id
    QHash<int, uint> m_serverIds; // our id -> the server's id
};
