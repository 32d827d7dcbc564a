#include "host/plugins/dbus_wake_lock.h"

#include "app/platform/platform_exception.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include "host/plugins/dbus_reply.h"

namespace {

const QString kDbusWakeLockService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kDbusWakeLockPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

DBusWakeLock::DBusWakeLock(QObject* parent)
    : WakeLockPlugin(QString::fromLatin1(kChannel), parent)
{
}

QCoro::Task<> DBusWakeLock::enable()
{
    if (m_cookie != 0)
        co_return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw PlatformException(QString::fromLatin1(kPlatformUnavailable), QStringLiteral("No session bus"));
    QDBusInterface screenSaver(kDbusWakeLockService, kDbusWakeLockPath, kDbusWakeLockService, bus);
    const QString method = QStringLiteral("Inhibit");
    const QString appName = QStringLiteral("Talvio");
    const QString reason = QStringLiteral("Keeping the display awake");
    QDBusPendingCall call = screenSaver.asyncCall(method, appName, reason);
    const QDBusMessage reply = co_await dbusReply(call);
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
        throw PlatformException(QString::fromLatin1(kPlatformUnavailable), reply.errorMessage());
    m_cookie = reply.arguments().constFirst().toUInt();
}

QCoro::Task<> DBusWakeLock::disable()
{
    if (m_cookie == 0)
        co_return;
    const uint cookie = m_cookie;
    m_cookie = 0;
    QDBusInterface screenSaver(
        kDbusWakeLockService, kDbusWakeLockPath, kDbusWakeLockService, QDBusConnection::sessionBus());
    const QString method = QStringLiteral("UnInhibit");
    QDBusPendingCall call = screenSaver.asyncCall(method, cookie);
    const QDBusMessage reply = co_await dbusReply(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw PlatformException(QStringLiteral("error"), reply.errorMessage());
}
