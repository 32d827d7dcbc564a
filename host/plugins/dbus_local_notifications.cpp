#include "host/plugins/dbus_local_notifications.h"

#include "app/platform/platform_exception.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPointer>

#include "host/plugins/dbus_reply.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;

// Only what body markup gives a meaning to; other characters stay as they are.
QString escapedForMarkup(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

// A call on the notification server. Built by hand rather than through QDBusInterface, whose
// constructor asks the server to describe itself with a blocking call.
QDBusMessage notificationServerCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

DBusLocalNotifications::DBusLocalNotifications(QString desktopEntry, QObject* parent)
    : LocalNotificationsPlugin(QString::fromLatin1(kChannel), parent)
    , m_desktopEntry(std::move(desktopEntry))
{
}

QCoro::Task<bool> DBusLocalNotifications::bodyMarkup()
{
    if (m_bodyMarkup)
        co_return *m_bodyMarkup;
    QPointer<DBusLocalNotifications> self(this);
    QDBusPendingCall call
        = QDBusConnection::sessionBus().asyncCall(notificationServerCall(QStringLiteral("GetCapabilities"), {}));
    const QDBusMessage reply = co_await dbusReply(call);
    if (!self || reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
        co_return false;
    m_bodyMarkup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    co_return *m_bodyMarkup;
}

QCoro::Task<bool> DBusLocalNotifications::initialize()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    if (!m_initialized) {
        m_initialized = true;
        bus.connect(
            kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
            SLOT(onNotificationClosed(uint, uint)));
    }
    co_return true;
}

QCoro::Task<> DBusLocalNotifications::show(LocalNotification notification)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw PlatformException(QString::fromLatin1(kPlatformUnavailable), QStringLiteral("No session bus"));
    QPointer<DBusLocalNotifications> self(this);
    const bool markup = co_await bodyMarkup();
    if (!self)
        co_return;
    const QString body = markup ? escapedForMarkup(notification.body) : notification.body;
    const uint replaces = m_serverIds.value(notification.id, 0);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
        QVariant::fromValue(notification.highImportance ? kCriticalUrgency : kNormalUrgency));
    if (!m_desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    // Arguments prepared outside the co_await: GCC 12 mis-compiles literals inside it.
    const QStringList actions { QStringLiteral("default"), QStringLiteral("Open") };
    const QVariantList arguments { QStringLiteral("Talvio"), replaces, QString(), notification.title, body, actions,
        hints, -1 };
    QDBusPendingCall call = bus.asyncCall(notificationServerCall(QStringLiteral("Notify"), arguments));
    const QDBusMessage reply = co_await dbusReply(call);
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
        throw PlatformException(QString::fromLatin1(kPlatformUnavailable), reply.errorMessage());
    // The plugin may have gone while the server answered.
    if (!self)
        co_return;
    const uint serverId = reply.arguments().constFirst().toUInt();
    m_serverIds.insert(notification.id, serverId);
    m_shown.insert(serverId, Shown { notification.id, notification.payload });
}

QCoro::Task<> DBusLocalNotifications::cancel(int id)
{
    const uint serverId = m_serverIds.take(id);
    if (serverId == 0)
        co_return;
    m_shown.remove(serverId);
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(
        notificationServerCall(QStringLiteral("CloseNotification"), { serverId }));
    co_await dbusReply(call);
}

void DBusLocalNotifications::onActionInvoked(uint serverId, const QString&)
{
    auto it = m_shown.constFind(serverId);
    if (it != m_shown.constEnd())
        emit notificationTapped(it->id, it->payload);
}

void DBusLocalNotifications::onNotificationClosed(uint serverId, uint)
{
    const Shown shown = m_shown.take(serverId);
    if (m_serverIds.value(shown.id) == serverId)
        m_serverIds.remove(shown.id);
}
