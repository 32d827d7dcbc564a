#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/notifications/notification_settings_screen.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/fake_push_messaging.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace {

// The page on this desktop: no permission service, so it opens switched off.
Navigator* notificationSettingsOff()
{
    auto* navigator = new Navigator;
    navigator->push(new NotificationSettingsScreen);
    return navigator;
}

// The page where the permission is granted and a push token is known. The fakes answer at once,
// so the page has loaded before they go.
Navigator* notificationSettingsOn()
{
    PluginRegistry& registry = PluginRegistry::instance();
    FakeNotificationPermission::install()->notificationStatus = PermissionStatus::granted;
    FakePushMessaging::install()->token = QStringLiteral("dGVzdC1wdXNoLXRva2VuOkFQQTkxYkg0c2VjcmV0LWZvci10ZXN0aW5n");
    FakeLocalNotifications::install();
    auto* navigator = new Navigator;
    navigator->push(new NotificationSettingsScreen);
    QCoreApplication::processEvents();
    for (const char* channel : { PermissionHandlerPlugin::kChannel, PushMessagingPlugin::kChannel,
             FirebaseCorePlugin::kChannel, LocalNotificationsPlugin::kChannel })
        registry.unregisterPlugin(QString::fromLatin1(channel));
    return navigator;
}

} // namespace

GALLERY_SCREEN("notification-settings-off", QSize(420, 860), [] { return notificationSettingsOff(); });

GALLERY_SCREEN("notification-settings-on", QSize(420, 860), [] { return notificationSettingsOn(); });

GALLERY_SCREEN("notification-settings-token-dialog", QSize(420, 860), [] {
    Navigator* navigator = notificationSettingsOn();
    // Laid out on screen, so the row has a place to be clicked.
    navigator->resize(420, 860);
    navigator->show();
    QCoreApplication::processEvents();
    if (auto* row = navigator->findChild<QWidget*>(QStringLiteral("viewDeviceToken"))) {
        const QPointF centre(row->width() / 2.0, row->height() / 2.0);
        QMouseEvent press(
            QEvent::MouseButtonPress, centre, row->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(
            QEvent::MouseButtonRelease, centre, row->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &press);
        QCoreApplication::sendEvent(row, &release);
    }
    return navigator;
});
