/*
 * Checks the desktop host around the app: plugin registration, work held back until the first
 * frame, and the main window's minimum size, remembered frame and part in quitting. The tests that
 * need the whole start-up build a window through open() on one shared m_delegate, while the others
 * make a bare widget or MainWindow. The plugin registry, the app's entry point and the
 * application's quit flag are process-wide, so what one test leaves there reaches the next unless
 * it is reset. Qt Test runs the slots in the order declared, which the closing test at the end
 * relies on.
 */
#include "app/main/app_view.h"
#include "app/platform/contacts_plugin.h"
#include "app/platform/plugin_registry.h"
#include "host/app_delegate.h"
#include "host/main_interface.h"
#include "host/main_window.h"
#include "host/plugins/generated_plugin_registrant.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

using WidgetTest::waitFor;

class TestHost : public QObject {
    Q_OBJECT

    AppDelegate m_delegate;

    // Opens the main window as the program does; started() tells that the app has run.
    MainWindow* open()
    {
        // The caller has to see to the window's end: tests either hold it in a unique_ptr or close
        // it, upon which it deletes itself. Doing both would delete it twice.
        MainWindow* window = loadMainInterface(m_delegate);
        window->show();
        return window;
    }

private slots:
    void initTestCase()
    {
        // Test mode comes first, so that standard paths asked for from here on lie in Qt's test
        // folders and not among the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(AppDelegate::stateFilePath());
        m_delegate.install(*qApp);
    }

    void init()
    {
        // Runs before each test and each data row. The empty entry point also replaces one set by
        // an earlier test, which may refer to that test's local variables.
        PluginRegistry::instance().clear();
        AppView::setEntryPoint([](AppView&) {});
    }

    // The product's plugins in the product's order, the web view's last, each before the app's
    // first call; the device contacts, which the product's list does not hold, have none.
    void everyPluginIsRegisteredBeforeTheAppsFirstCall()
    {
        setWebViewPluginFactory([] { return std::make_unique<FakeMeetingPagePlugin>(); });
        QStringList seenAtFirstCall;
        AppView::setEntryPoint([&](AppView& view) { seenAtFirstCall = view.pluginRegistry().channels(); });
        std::unique_ptr<MainWindow> window(open());
        // The spy is made after open() has shown the window, so the wait succeeds only if
        // started() comes later, from the event loop.
        QSignalSpy started(window->appView(), &AppView::started);
        QVERIFY(started.wait());

        const QStringList expected {
            "talvio/auth_cognito", // 1 the authentication client
            "talvio/auth_secure_storage", // 2 its secure storage
            "talvio/app_links", // 4
            "talvio/audio_session", // 5
            "talvio/short_sound_player", // 6
            "talvio/camera", // 7
            "talvio/connectivity", // 8
            "talvio/device_info", // 9
            "talvio/image_picker", // 11 the file open panel
            "talvio/firebase_core", // 12
            "talvio/firebase_messaging", // 13
            "talvio/meeting_client", // 14
            "talvio/local_notifications", // 15
            "talvio/secure_storage", // 16
            "talvio/timezone", // 18
            "talvio/geolocator", // 20 location services
            "talvio/streaming_audio_player", // 22
            "talvio/local_auth", // 23 biometrics
            "talvio/package_info", // 24
            "talvio/path_provider", // 25
            "talvio/audio_recorder", // 26
            "talvio/share", // 27
            "talvio/preferences", // 28
            "talvio/speech_to_text", // 29
            "talvio/image_cache_database", // 30
            "talvio/url_launcher", // 31
            "talvio/network_video_player", // 32
            "talvio/wakelock", // 33
            "talvio/meeting_page", // 34 the web view
        };
        // Lists compare element by element, so a missing, extra or misplaced channel fails. The
        // channels were noted inside the entry point, so a plugin registered after it began would
        // be missing here.
        QCOMPARE(seenAtFirstCall, expected);
        QCOMPARE(PluginRegistry::instance().pluginNames().first(), QString("CognitoAuthPlugin"));
        QCOMPARE(PluginRegistry::instance().pluginNames().last(), QString("MeetingPagePlugin"));
        // No address book plugin: a call on its channel fails as unimplemented.
        QVERIFY(!PluginRegistry::instance().find<ContactsPlugin>());
        setWebViewPluginFactory({});
    }

    // Start-up work waits for the window's first frame, and runs at once when no window shows.
    void workWaitsForTheFirstFrame_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("in a shown window") << true;
        QTest::newRow("not shown") << false;
    }
    void workWaitsForTheFirstFrame()
    {
        QFETCH(bool, shown);
        QWidget window;
        auto* view = new AppView(&window);
        window.resize(300, 400);
        if (shown)
            window.show();
        bool ran = false;
        bool exposedWhenRun = false;
        int paintsWhenRun = -1;
        int paints = 0;
        // Counts the paint events of the window itself, not of the view inside it, and returns
        // false so that painting goes on. The counter is declared after the window and is
        // destroyed first; Qt then drops it as a filter.
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c)
                : count(c)
            {
            }
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        window.installEventFilter(&counter);
        view->afterFirstFrame([&] {
            ran = true;
            exposedWhenRun = window.windowHandle() && window.windowHandle()->isExposed();
            paintsWhenRun = paints;
        });
        // Even with no window shown, the work must not run inside the call itself but from the
        // event loop.
        QVERIFY(!ran);
        // Waiting for only half of kFirstFrameWaitMs makes the test fail if the work runs only
        // once that whole time has passed.
        QVERIFY(QTest::qWaitFor([&] { return ran; }, AppView::kFirstFrameWaitMs / 2));
        QCOMPARE(exposedWhenRun, shown);
        QCOMPARE(paintsWhenRun > 0, shown);
    }

    void windowCannotShrinkBelow400()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        std::unique_ptr<MainWindow> window(open());
        // The size is read straight after the request, with no wait, since QWidget bounds a resize
        // by the minimum size at once. Each side is bounded alone: 399 x 700 becomes 400 x 700.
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
        // Both sides are above the minimum of 400, so the minimum size cannot account for a change
        // of frame.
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
            // The window system may apply a geometry late or place the window elsewhere, so the
            // test waits for the size and then notes the frame the window really has, not the one
            // requested.
            QVERIFY(waitFor([&] { return first->geometry().size() == QSize(700, 650); }));
            closedAt = first->geometry();
            // Without this, closing the only window would ask the application to quit in the
            // middle of the tests. closingTheOnlyWindowQuits expects the flag to be on again, so
            // the host calls that follow have to restore it.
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
        // The close is queued because it must happen inside exec(), where the quit it causes can
        // end the loop.
        QTimer::singleShot(0, window, &QWidget::close);
        bool quitInTime = true;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If the close does not quit the application, exec() would never return; after 5 seconds
        // this ends it with code 1, and quitInTime tells that case apart from an ordinary exit.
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
// The moc output included below defines the members Q_OBJECT declares, so it has to follow the
// full class.
TALVIO_TEST_MAIN(TestHost)
#include "tst_host.moc"
