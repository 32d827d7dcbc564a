#include "app/main/app_view.h"
#include "app/platform/contacts_plugin.h"
#include "app/platform/plugin_registry.h"
#include "host/app_delegate.h"
#include "host/main_interface.h"
#include "host/main_window.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using WidgetTest::waitFor;

class TestHost : public QObject {
    Q_OBJECT

    AppDelegate m_delegate;

    // Opens the main window as the program does; started() tells that the app has run.
    MainWindow* open()
    {
        MainWindow* window = loadMainInterface(m_delegate);
        window->show();
        return window;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(AppDelegate::stateFilePath());
        m_delegate.install(*qApp);
    }

    void init()
    {
        PluginRegistry::instance().clear();
        AppView::setEntryPoint([](AppView&) {});
    }

    void everyPluginIsRegisteredBeforeTheAppsFirstCall()
    {
        QStringList seenAtFirstCall;
        AppView::setEntryPoint([&](AppView& view) { seenAtFirstCall = view.pluginRegistry().channels(); });
        std::unique_ptr<MainWindow> window(open());
        QSignalSpy started(window->appView(), &AppView::started);
        QVERIFY(started.wait());

        const QStringList expected {
            "talvio/auth_cognito", "talvio/auth_secure_storage", "talvio/app_links", "talvio/audio_session",
            "talvio/camera", "talvio/connectivity", "talvio/contacts", "talvio/device_info", "talvio/image_picker",
            "talvio/geolocator", "talvio/firebase_core",
            "talvio/firebase_messaging", "talvio/meeting_client", "talvio/local_notifications",
            "talvio/secure_storage", "talvio/timezone", "talvio/streaming_audio_player", "talvio/local_auth",
            "talvio/package_info", "talvio/path_provider", "talvio/audio_recorder", "talvio/preferences",
            "talvio/speech_to_text", "talvio/url_launcher", "talvio/network_video_player", "talvio/wakelock",
        };
        QCOMPARE(seenAtFirstCall, expected);
        QCOMPARE(PluginRegistry::instance().pluginNames().first(), QString("CognitoAuthPlugin"));
        // No address book on Linux: access is refused and no contact is read.
        auto* contacts = PluginRegistry::instance().find<ContactsPlugin>();
        QVERIFY(contacts);
        QVERIFY(!TaskTest::waitForTask(contacts->requestPermission()));
        QVERIFY(TaskTest::waitForTask(contacts->getContacts()).isEmpty());
    }

    void windowCannotShrinkBelow400()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        std::unique_ptr<MainWindow> window(open());
        window->resize(requested);
        QCOMPARE(window->size(), expected);
    }
    void windowCannotShrinkBelow400_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("both too small") << QSize(100, 100) << QSize(400, 400);
        QTest::newRow("narrow") << QSize(399, 700) << QSize(400, 700);
        QTest::newRow("short") << QSize(700, 399) << QSize(700, 400);
        QTest::newRow("exactly the minimum") << QSize(400, 400) << QSize(400, 400);
    }

    void installingTheAppKeepsTheFrame()
    {
        MainWindow window;
        window.setGeometry(QRect(40, 50, 640, 720));
        window.awakeFromNib();
        QCOMPARE(window.geometry(), QRect(40, 50, 640, 720));
        QVERIFY(window.appView());
        QCOMPARE(window.centralWidget(), window.appView());
        QCOMPARE(window.minimumSize(), QSize(400, 400));
    }

    void frameIsRestoredFromThePreviousRun()
    {
        QRect closedAt;
        {
            MainWindow* first = open();
            first->setGeometry(QRect(120, 80, 700, 650));
            QVERIFY(waitFor([&] { return first->geometry().size() == QSize(700, 650); }));
            closedAt = first->geometry();
            QApplication::setQuitOnLastWindowClosed(false);
            first->close(); // deletes itself
            m_delegate.install(*qApp);
        }
        std::unique_ptr<MainWindow> second(open());
        QCOMPARE(second->geometry().size(), closedAt.size());
        QCOMPARE(second->geometry().topLeft(), closedAt.topLeft());
    }

    // Last: it ends the event loop of the application.
    void closingTheOnlyWindowQuits()
    {
        QVERIFY(m_delegate.applicationShouldTerminateAfterLastWindowClosed());
        QVERIFY(QApplication::quitOnLastWindowClosed());
        MainWindow* window = open();
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        QTimer::singleShot(0, window, &QWidget::close);
        bool quitInTime = true;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [&] {
            quitInTime = false;
            QCoreApplication::exit(1);
        });
        watchdog.start(5000);
        const int exitCode = QCoreApplication::exec();
        QVERIFY(quitInTime);
        QCOMPARE(exitCode, 0);
        QCOMPARE(lastClosed.count(), 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestHost)
#include "tst_host.moc"
