/*
 * Drives the camera dialog from opening to the file path it returns, with a fake camera and a
 * temporary path provider put into the plugin registry. init() hands over both plugins and keeps
 * what the tests need later: a raw pointer to the camera and the cache directory. show() opens the
 * dialog over a navigator and returns it together with its running task. A test then waits for a
 * dialog state, clicks, and finishes the task to read an optional path, where no value means
 * cancelled. Settings on the fake camera are made before show(), since the dialog turns to the
 * camera as it opens.
 */
#include "app/core/navigation/navigator.h"
#include "app/platform/plugin_registry.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/fake_camera.h"
#include "tests/support/task_helpers.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// The camera dialog through the camera plugin: the captured file, cancelling, and the camera's
// problems shown inside the dialog.
class TestCameraCaptureDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<Navigator> m_navigator;
    // Not owned: init() moves the plugin into the registry, so the pointer holds just as long as
    // the registry keeps that plugin.
    FakeCamera* m_camera = nullptr;
    QString m_cache;

    // The dialog shown over a navigator, and the task that ends with its file.
    std::pair<MacOSCameraCaptureDialog*, TaskTest::Running<std::optional<QString>>> show()
    {
        // Replaces the navigator of an earlier call, which is destroyed here.
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(600, 600);
        m_navigator->push(new QWidget);
        m_navigator->show();
        // The next line reads the top route at once, so the task must have pushed the dialog
        // before it first suspends.
        auto running = TaskTest::start(MacOSCameraCaptureDialog::show(m_navigator.get()));
        // The cast gives null when something other than the dialog is on top.
        auto* dialog = qobject_cast<MacOSCameraCaptureDialog*>(m_navigator->topRoute()->widget());
        return { dialog, std::move(running) };
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<VirtualClock>();
        auto camera = std::make_unique<FakeCamera>();
        // Taken before the move below, which leaves the local pointer empty.
        m_camera = camera.get();
        PluginRegistry::instance().registerPlugin(std::move(camera));
        auto paths = std::make_unique<TemporaryPathProvider>();
        // Read while the provider is still held here; the photo's expected folder is built from
        // it.
        m_cache = paths->applicationCacheDirectory();
        PluginRegistry::instance().registerPlugin(std::move(paths));
    }
    void cleanup()
    {
        // The reverse of the order in init(): the navigator goes first, with a dialog that may
        // still be open, while the clock and the environment still exist.
        m_navigator.reset();
        m_clock.reset();
        m_env.reset();
    }

    // The photo goes to the user's own photo cache, open to the user alone, never the shared
    // temporary folder.
    void capturesAJpegFile()
    {
        auto [dialog, running] = show();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->state(), MacOSCameraCaptureDialog::State::ready);
        QVERIFY(!dialog->captureButton()->isDisabledFlag());
        WidgetTest::click(dialog->captureButton());
        const std::optional<QString> path = running.finish();
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).absolutePath(), m_cache + QStringLiteral("/user-data/photos"));
        // The mask covers the group and other bits. Owner read and write, 0x6600, leaves 0; a file
        // others can read, 0x0004, would leave a bit set and fail.
        QCOMPARE(QFileInfo(*path).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(path->endsWith(".jpg"));
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), *m_camera->picture);
        // One stop for one dialog: the camera is neither left running after the photo nor stopped
        // twice.
        QCOMPARE(m_camera->stops, 1);
        file.remove();
    }

    void cancelGivesNothing()
    {
        auto [dialog, running] = show();
        QTRY_COMPARE(dialog->state(), MacOSCameraCaptureDialog::State::ready);
        WidgetTest::click(dialog->cancelButton());
        QCOMPARE(running.finish(), std::nullopt);
        // Cancelling has to release the camera just as a capture does.
        QCOMPARE(m_camera->stops, 1);
    }

    void problemsStayInTheDialog_data()
    {
        // Each row brings in one problem. The last one still has a picture to give, so the error
        // alone must keep the dialog from finishing.
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("givesPicture");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no camera") << false << true << QString() << "Camera not available";
        QTest::newRow("no picture") << true << false << QString() << "Failed to capture photo";
        QTest::newRow("camera error") << true << true << "device lost"
                                      << "Camera error. Try again.";
    }
    void problemsStayInTheDialog()
    {
        QFETCH(bool, available);
        QFETCH(bool, givesPicture);
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        m_camera->available = available;
        if (!givesPicture)
            m_camera->picture.reset();
        m_camera->captureError = failure;
        auto [dialog, running] = show();
        // Without a camera the dialog settles in another state and its button stays disabled, so
        // nothing is clicked in this branch.
        if (!available) {
            QTRY_COMPARE(dialog->state(), MacOSCameraCaptureDialog::State::unavailable);
            QVERIFY(WidgetTest::find<QWidget>(dialog, "cameraUnavailable")->isVisible());
            QVERIFY(dialog->captureButton()->isDisabledFlag());
            QCOMPARE(shown, QStringLiteral("Camera not available"));
        } else {
            QTRY_COMPARE(dialog->state(), MacOSCameraCaptureDialog::State::ready);
            WidgetTest::click(dialog->captureButton());
            // The user reads a general text: "device lost" from the camera becomes "Camera error.
            // Try again."
            QTRY_COMPARE(dialog->errorText(), shown);
            // Still open, ready for another try.
            QVERIFY(!running.done());
            QVERIFY(!dialog->isCapturing());
            QVERIFY(!dialog->captureButton()->isDisabledFlag());
        }
        // Both branches leave the dialog open, so cancelling is what lets the task end, and it
        // ends without a path.
        WidgetTest::click(dialog->cancelButton());
        QCOMPARE(running.finish(), std::nullopt);
    }
};

TALVIO_TEST_MAIN(TestCameraCaptureDialog)
#include "tst_camera_capture_dialog.moc"
