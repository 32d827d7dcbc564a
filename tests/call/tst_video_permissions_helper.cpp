/*
 * Runs the camera and microphone permission helper against a fake permission service held by the
 * plugin registry. Called without an argument, the helper takes this build's path; passing false
 * selects the path that reads statuses, asks and looks again. Each test creates a TestEnvironment
 * first, then registers the fake where it needs one and sets its statuses and answers before
 * calling the helper. The results are checked against the returned value, the counters of the fake
 * and the captured log lines.
 */
#include "app/platform/plugin_registry.h"
#include "app/services/call/video_permissions_helper.h"
#include "tests/call/fake_permission_handler.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

// QTest keeps the values of a data column behind Qt's metatype system, so the enum is declared to
// it before the columns below use it.
Q_DECLARE_METATYPE(PermissionStatus)

// Camera and microphone permission before a call: granted at once in this build, and the
// sequence of platforms that ask first, over the fake permission service.
class TestVideoPermissionsHelper : public QObject {
    Q_OBJECT

private:
    static FakePermissionHandler& registerService()
    {
        auto service = std::make_unique<FakePermissionHandler>();
        // The reference is taken before the move, because the unique_ptr is empty afterwards. The
        // registry then owns the fake, and the reference is good only as long as the registry
        // keeps it.
        FakePermissionHandler& held = *service;
        PluginRegistry::instance().registerPlugin(std::move(service));
        return held;
    }

private slots:
    // This build answers as macOS: everything at once, the permission service never asked.
    void grantedAtOnceInThisBuild()
    {
        TestEnvironment environment;
        LogCapture log;
        FakePermissionHandler& service = registerService();

        QVERIFY(TaskTest::waitForTask(VideoPermissionsHelper::requestVideoPermissions()));
        QVERIFY(TaskTest::waitForTask(VideoPermissionsHelper::areAllPermissionsGranted()));
        QVERIFY(!TaskTest::waitForTask(VideoPermissionsHelper::isPermanentlyDenied()));
        TaskTest::waitForTask(VideoPermissionsHelper::openSettings());

        // The three counters only count up, so a sum of 0 means that no status was read, nothing
        // was requested and no settings page was opened.
        QCOMPARE(service.statusReads + service.requests + service.settingsOpened, 0);
        QCOMPARE(log.lines(),
            QStringList { "🎥 VideoPermissions: macOS platform - system will prompt when camera is accessed" });
    }

    // Elsewhere: the statuses first, a request only when neither is refused for good, and a
    // second look half a second after a refusal.
    void requestSequence_data()
    {
        QTest::addColumn<PermissionStatus>("camera");
        QTest::addColumn<PermissionStatus>("microphone");
        QTest::addColumn<bool>("answerGrants");
        QTest::addColumn<bool>("grantedLater");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("requests");
        using S = PermissionStatus;
        QTest::newRow("both granted: no request") << S::granted << S::granted << false << false << true << 0;
        // The fake would grant a request here, so a false result with 0 requests shows that the
        // helper stopped at the statuses.
        QTest::newRow("camera refused for good") << S::permanentlyDenied << S::granted << true << false << false << 0;
        QTest::newRow("microphone refused for good")
            << S::denied << S::permanentlyDenied << true << false << false << 0;
        QTest::newRow("request granted") << S::denied << S::denied << true << false << true << 1;
        // Restricted does not count as refused for good, so one request is still made.
        QTest::newRow("request refused") << S::denied << S::restricted << false << false << false << 1;
        QTest::newRow("refused, granted on the second look") << S::denied << S::denied << false << true << true << 1;
    }

    void requestSequence()
    {
        QFETCH(PermissionStatus, camera);
        QFETCH(PermissionStatus, microphone);
        QFETCH(bool, answerGrants);
        QFETCH(bool, grantedLater);
        QFETCH(bool, result);
        QFETCH(int, requests);
        TestEnvironment environment;
        VirtualClock clock;
        LogCapture log;
        FakePermissionHandler& service = registerService();
        service.statuses = { { AppPermission::camera, camera }, { AppPermission::microphone, microphone } };
        // One answer serves for both permissions, unless the microphone is left out below.
        const PermissionStatus answer = answerGrants ? PermissionStatus::granted : PermissionStatus::denied;
        // The microphone is missing from the answer when it is granted later: missing is refused.
        service.answer = { { AppPermission::camera, answer } };
        if (!grantedLater)
            service.answer.insert(AppPermission::microphone, answer);
        if (grantedLater) {
            // These statuses replace the first ones once the request has been made, so the second
            // look finds both permissions granted.
            service.statusesAfterRequest
                = QMap<AppPermission, PermissionStatus> { { AppPermission::camera, PermissionStatus::granted },
                      { AppPermission::microphone, PermissionStatus::granted } };
        }

        auto running = TaskTest::start(VideoPermissionsHelper::requestVideoPermissions(false));
        // A second look follows only a request that was refused. "request granted" has 1 request
        // but a granting answer, so this is false; "request refused" gives true.
        const bool rechecks = requests > 0 && !answerGrants;
        if (rechecks) {
            // One millisecond short of the half second the task must still be waiting; the single
            // step below completes the 500 ms. Rows without a second look finish with no such
            // wait.
            clock.advance(499);
            QVERIFY(!running.done());
        }
        clock.advance(1);
        QVERIFY(running.done());

        QCOMPARE(running.result(), result);
        QCOMPARE(service.requests, requests);
        // One look reads two statuses, camera and microphone, so a run with a second look reads 4
        // and the others 2.
        QCOMPARE(service.statusReads, rechecks ? 4 : 2);
        QCOMPARE(log.linesStartingWith("🎥 VideoPermissions: ✅ Permissions granted after re-check!").size(),
            grantedLater ? 1 : 0);
    }

    void statusQueriesElsewhere_data()
    {
        QTest::addColumn<PermissionStatus>("camera");
        QTest::addColumn<PermissionStatus>("microphone");
        QTest::addColumn<bool>("allGranted");
        QTest::addColumn<bool>("permanentlyDenied");
        using S = PermissionStatus;
        QTest::newRow("granted") << S::granted << S::granted << true << false;
        QTest::newRow("microphone denied") << S::granted << S::denied << false << false;
        // One permission refused for good is enough for isPermanentlyDenied, even with the other
        // one granted.
        QTest::newRow("camera refused for good") << S::permanentlyDenied << S::granted << false << true;
        // Limited and provisional are not enough for a call, yet they are not a final refusal
        // either, so both queries answer false.
        QTest::newRow("limited is neither") << S::limited << S::provisional << false << false;
    }

    void statusQueriesElsewhere()
    {
        QFETCH(PermissionStatus, camera);
        QFETCH(PermissionStatus, microphone);
        QFETCH(bool, allGranted);
        QFETCH(bool, permanentlyDenied);
        TestEnvironment environment;
        FakePermissionHandler& service = registerService();
        service.statuses = { { AppPermission::camera, camera }, { AppPermission::microphone, microphone } };

        QCOMPARE(TaskTest::waitForTask(VideoPermissionsHelper::areAllPermissionsGranted(false)), allGranted);
        QCOMPARE(TaskTest::waitForTask(VideoPermissionsHelper::isPermanentlyDenied(false)), permanentlyDenied);
        TaskTest::waitForTask(VideoPermissionsHelper::openSettings(false));
        QCOMPARE(service.settingsOpened, 1);
    }

    // A failing or missing permission service reads as not granted; nothing escapes.
    void failuresReadAsNotGranted_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("service fails") << true;
        QTest::newRow("no service") << false;
    }

    void failuresReadAsNotGranted()
    {
        QFETCH(bool, registered);
        TestEnvironment environment;
        LogCapture log;
        // In the other row nothing is registered, so the helper finds no handler at all in the
        // registry.
        if (registered)
            registerService().fails = true;

        QVERIFY(!TaskTest::waitForTask(VideoPermissionsHelper::requestVideoPermissions(false)));
        QVERIFY(!TaskTest::waitForTask(VideoPermissionsHelper::areAllPermissionsGranted(false)));
        QVERIFY(!TaskTest::waitForTask(VideoPermissionsHelper::isPermanentlyDenied(false)));
        TaskTest::waitForTask(VideoPermissionsHelper::openSettings(false));
        // Four calls fail, but only requestVideoPermissions logs this text, hence one line.
        QCOMPARE(log.linesStartingWith("🎥 VideoPermissions: ⚠️ Error requesting permissions - ").size(), 1);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the output of moc has to be included after it.
TALVIO_TEST_GUILESS_MAIN(TestVideoPermissionsHelper)
#include "tst_video_permissions_helper.moc"
