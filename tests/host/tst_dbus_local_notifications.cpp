/*
 * Drives the notification plugin over a D-Bus session bus, with a fake server holding the
 * desktop's service name. A push goes from the fake messaging through the notification service and
 * the plugin to the server's Notify, which records it. Clicks go back as signals the test emits on
 * the server object; the bus carries them to the plugin, and they end in the service's tap
 * callbacks, which note them as text. The bus is set up once, whereas plugin, messaging and
 * callbacks are made anew for each test.
 */
#include "app/platform/plugin_registry.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "host/plugins/dbus_local_notifications.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_push_messaging.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

namespace {

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification server, on a connection of its own: records every Notify and lets
// the test click or close a notification.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body") };
    QList<Call> calls;

public slots:
    // The slots are exported as they stand, so their names and parameter types are those of the
    // D-Bus methods; renaming or retyping one would leave the plugin's call without a match.
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int)
    {
        calls << Call { appName, replacesId, summary, body, actions, hints };
        // A replacement keeps its id. Otherwise the id is 100 plus the count, taken after the call
        // is recorded, so the first is 101 and none is 0, which the protocol keeps for "replaces
        // nothing".
        return replacesId != 0 ? replacesId : static_cast<uint>(100 + calls.size());
    }
    // Reason 3 is the protocol's code for a notification closed by this very call.
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

} // namespace

class TestDBusLocalNotifications : public QObject {
    Q_OBJECT

    QProcess m_bus;
    std::optional<QDBusConnection> m_serverConnection;
    FakeNotificationServer m_server;
    std::unique_ptr<ApiTestFixture> m_f;
    DBusLocalNotifications* m_plugin = nullptr;
    FakePushMessaging* m_push = nullptr;
    QStringList m_opened;

    // Returns whatever has arrived after at most 5 s, even if it is fewer than asked for, so the
    // caller has to check the size.
    QList<FakeNotificationServer::Call> waitForCalls(int count)
    {
        [[maybe_unused]] const bool arrived = QTest::qWaitFor([&] { return m_server.calls.size() >= count; }, 5000);
        return m_server.calls;
    }

private slots:
    // A bus of its own unless the run already gives one (scripts/test.sh runs the tests under
    // dbus-run-session), so a real notification server never sees these notifications.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            m_bus.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address=1" });
            if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(5000))
                QSKIP("dbus-daemon is not available");
            // Set before the first connection to the session bus, as the address is taken from
            // this variable. The daemon prints it with a line break, which has to go.
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        }
        m_serverConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-server"));
        QVERIFY(m_serverConnection->isConnected());
        if (!m_serverConnection->registerService(kNotificationsService))
            QSKIP("A notification server already runs on this session bus");
        QVERIFY(m_serverConnection->registerObject(
            kNotificationsPath, &m_server, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }
    void cleanupTestCase()
    {
        // Empty when the setup stopped before it had connected. The daemon below runs only if this
        // test started it, so a bus given from outside is left alone.
        if (m_serverConnection) {
            m_serverConnection->unregisterObject(kNotificationsPath);
            m_serverConnection->unregisterService(kNotificationsService);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-server"));
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished();
        }
    }
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        // Clearing the calls also starts the ids at 101 again, and the capabilities are reset
        // because one test adds to them.
        m_server.calls.clear();
        m_server.capabilities = { QStringLiteral("actions"), QStringLiteral("body") };
        auto plugin = std::make_unique<DBusLocalNotifications>(QStringLiteral("talvio"));
        m_plugin = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        m_push = FakePushMessaging::install();
        m_opened.clear();
        EnhancedNotificationService::onDmNotificationTap = [this](const QString& channel, const QString& sender,
                                                               const QString&) { m_opened << channel + " " + sender; };
        EnhancedNotificationService::onCoinsNotificationTap = [this] { m_opened << "coins"; };
        TaskTest::waitForTask(EnhancedNotificationService::instance().initialize());
    }
    void cleanup()
    {
        // The callbacks are static and capture this object, so they are emptied and do not outlast
        // the test that set them.
        EnhancedNotificationService::onDmNotificationTap = {};
        EnhancedNotificationService::onCoinsNotificationTap = {};
        m_f.reset();
    }

    // The channel's importance becomes the urgency; the app names its desktop entry.
    void aPushInFrontBecomesADesktopNotification_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("urgency");
        QTest::newRow("direct message") << "dm_message" << 2;
        QTest::newRow("low coins") << "low_coin_balance" << 1;
    }
    void aPushInFrontBecomesADesktopNotification()
    {
        QFETCH(QString, type);
        QFETCH(int, urgency);
        emit m_push->messageReceived(RemoteMessage { "m-1", { { "type", type } }, "Maya", "See you <soon> & then" });
        const auto calls = waitForCalls(1);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].appName, QString("Talvio"));
        QCOMPARE(calls[0].summary, QString("Maya"));
        QCOMPARE(calls[0].body, QString("See you <soon> & then"));
        QCOMPARE(calls[0].actions, (QStringList { "default", "Open" }));
        QCOMPARE(calls[0].hints.value("urgency").toInt(), urgency);
        // The protocol wants the urgency as a byte. The toInt() check above would pass for an int
        // as well, so the type is compared too.
        QCOMPARE(calls[0].hints.value("urgency").metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(calls[0].hints.value("desktop-entry").toString(), QString("talvio"));
        QVERIFY(!calls[0].hints.contains("category"));
    }

    void bodiesAreEscapedWhereTheServerReadsMarkup()
    {
        // A second plugin is used, since the service was started with the one from init() while
        // the server did not yet list body-markup.
        auto plugin = std::make_unique<DBusLocalNotifications>(QStringLiteral("talvio"));
        DBusLocalNotifications* fresh = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
        m_server.capabilities << QStringLiteral("body-markup");
        LocalNotification notification;
        notification.id = 1;
        notification.title = QStringLiteral("A & B");
        notification.body = QStringLiteral(R"(<b>"x" & 'y'</b>)");
        TaskTest::waitForTask(fresh->show(notification));
        // Angle brackets and ampersands are escaped and the quotes stay. The title goes out as it
        // is, because the protocol allows markup in the body alone.
        QCOMPARE(waitForCalls(1).last().body, QString(R"(&lt;b&gt;"x" &amp; 'y'&lt;/b&gt;)"));
        QCOMPARE(m_server.calls.last().summary, QString("A & B"));
    }

    // A click reaches the router with the payload the notification was shown with; a closed
    // notification is forgotten, so a late click on it opens nothing.
    void aClickOpensTheRightScreen()
    {
        emit m_push->messageReceived(RemoteMessage {
            "m-1", { { "type", "dm_message" }, { "channel_id", "c-1" }, { "sender_id", "u-2" } }, "Maya", "Hi" });
        emit m_push->messageReceived(
            RemoteMessage { "m-2", { { "type", "friend_request_declined" } }, "Refund", "Back" });
        QCOMPARE(waitForCalls(2).size(), 2);
        // The server records a call before its reply with the id has reached the plugin. The pause
        // lets that reply arrive, as a click names its notification only by id.
        QTest::qWait(50);
        const uint dmId = 101;
        const uint refundId = 102;

        emit m_server.ActionInvoked(dmId, QStringLiteral("default"));
        emit m_server.ActionInvoked(refundId, QStringLiteral("default"));
        QVERIFY(QTest::qWaitFor([&] { return m_opened.size() == 2; }, 5000));
        QCOMPARE(m_opened, (QStringList { "c-1 u-2", "coins" }));

        emit m_server.NotificationClosed(dmId, 2);
        QTest::qWait(100);
        // Signals from one sender arrive in order, so once the refund's click has come through,
        // the earlier one on the closed message has been delivered too. The refund opening again
        // also shows that a click alone does not forget a notification.
        emit m_server.ActionInvoked(dmId, QStringLiteral("default"));
        emit m_server.ActionInvoked(refundId, QStringLiteral("default"));
        QVERIFY(QTest::qWaitFor([&] { return m_opened.size() == 3; }, 5000));
        QTest::qWait(50);
        QCOMPARE(m_opened, (QStringList { "c-1 u-2", "coins", "coins" }));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestDBusLocalNotifications)
#include "tst_dbus_local_notifications.moc"
