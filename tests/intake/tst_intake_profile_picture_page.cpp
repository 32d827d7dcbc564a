/*
 * Walks a photo through the intake step as a user would, against a fake camera, file picker and
 * backend, and checks the messages shown, the requests received and the address stored in
 * Preferences. QtTest runs init() before every test and data row, which signs in an account,
 * points the app at the fake backend and registers the two fake plugins. The page is built later,
 * when a test calls open(), so whatever it must find already in place, such as the hour of the
 * clock, is set before that call. The page's callbacks only raise counters, through which a test
 * sees whether the wizard would have moved on.
 */
#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/intake/intake_profile_picture_page.h"
#include "app/platform/image_picker_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/preferences.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_camera.h"
#include "tests/support/fake_image_picker.h"
#include "tests/support/png_response.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/profile_image_area.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPhotoStepEmail = QStringLiteral("photostep@talvio.app");

} // namespace

// The photo step: taking or choosing a photo, the upload's outcome as the user sees it, and the
// step finishing the wizard.
class TestIntakeProfilePicturePage : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<ScaffoldMessenger> m_messenger;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Set anew by open(), so it is valid between that call and cleanup(), not before.
    Navigator* m_navigator = nullptr;
    QPointer<IntakeProfilePicturePage> m_page;
    FakeCamera* m_camera = nullptr;
    // Watches a picker that the plugin registry has taken over; tests set its file and read back
    // how it was called.
    FakeImagePicker* m_picker = nullptr;
    int m_next = 0;
    int m_skip = 0;

    // Puts the page under a Navigator inside a ScaffoldMessenger, since snack bars are read from
    // the one and the camera dialog from the other's top route.
    void open()
    {
        m_messenger = std::make_unique<ScaffoldMessenger>();
        m_navigator = new Navigator;
        m_messenger->setChild(m_navigator);
        m_messenger->resize(420, 860);
        // The fourth argument is an empty callback, so a call to it would leave both counters
        // unchanged.
        m_page = new IntakeProfilePicturePage({ 2, 3, [this] { ++m_next; }, [] {}, [this] { ++m_skip; } });
        m_navigator->push(m_page);
        m_messenger->show();
    }
    // Gives an empty string while there is no snack bar or no label in it, so QTRY_COMPARE can
    // poll it until the message comes.
    QString snackBarText()
    {
        QWidget* bar = m_messenger->currentSnackBar();
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // Null as long as the top route shows something else, which lets tests wait both for the
    // dialog to come and for it to go. The route itself is not checked, so open() must have pushed
    // the page first.
    MacOSCameraCaptureDialog* cameraDialog()
    {
        return qobject_cast<MacOSCameraCaptureDialog*>(m_navigator->topRoute()->widget());
    }
    std::optional<QString> storedPhoto() { return Preferences::instance().getString("profile_image_url"); }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_backend = std::make_unique<FakeBackend>();
        m_backend->listen();
        // Read after listen(), so the override names a server that is already up, and set before
        // any page can send a request.
        EnvConfig::setApiBaseUrlOverride(m_backend->baseUrl().toString());
        CognitoArea& pool = m_backend->area<CognitoArea>();
        pool.addAccount(kPhotoStepEmail, QStringLiteral("Secret123!"));
        m_f->auth->signIn(pool.signInIdToken(kPhotoStepEmail));
        auto camera = std::make_unique<FakeCamera>();
        // The plain pointer is taken before the move, as the unique_ptr is null afterwards.
        m_camera = camera.get();
        PluginRegistry::instance().registerPlugin(std::move(camera));
        auto picker = std::make_unique<FakeImagePicker>();
        m_picker = picker.get();
        PluginRegistry::instance().registerPlugin(std::move(picker));
        // QtTest uses one object for all the tests, so counts left by the last one would carry
        // over.
        m_next = 0;
        m_skip = 0;
    }
    void cleanup()
    {
        // The widgets go first, while the backend, the folder and the fixture they were using
        // still exist. QtTest calls cleanup() after a failed check as well.
        m_messenger.reset();
        m_backend.reset();
        m_dir.reset();
        m_f.reset();
        // The override outlives the test object's members, and would otherwise still name the
        // backend just destroyed.
        EnvConfig::setApiBaseUrlOverride({});
    }

    // A photo from the camera is uploaded at once; the wizard finishes 800 ms after the message.
    void cameraPhotoUploadsAndFinishes()
    {
        open();
        QVERIFY(!m_page->isChecking());
        QCOMPARE(m_page->mainButton()->text(), QStringLiteral("Add Photo"));
        WidgetTest::click(m_page->mainButton());
        QVERIFY(m_page->sourceSheet()->isOpen());
        WidgetTest::click(WidgetTest::find<QWidget>(m_page->sourceSheet(), "sourceTakePhoto"));
        QVERIFY(!m_page->sourceSheet()->isOpen());
        // The dialog opens and gets ready over several turns of the event loop. The null check
        // comes first because the condition is tried before the dialog exists.
        QTRY_VERIFY(cameraDialog() && cameraDialog()->state() == MacOSCameraCaptureDialog::State::ready);
        WidgetTest::click(cameraDialog()->captureButton());
        QTRY_COMPARE(snackBarText(), QStringLiteral("Photo uploaded successfully!"));
        // A failed QVERIFY leaves the test, so the next line does not dereference an empty value.
        QVERIFY(m_page->uploadedAddress());
        QCOMPARE(storedPhoto(), *m_page->uploadedAddress());
        QCOMPARE(m_backend->area<ProfileImageArea>().receivedCount(), 1);
        // The message is already up but the wizard must still wait; the delay passes by moving the
        // fixture's clock, not in real time.
        QCOMPARE(m_next, 0);
        m_f->clock.advance(IntakeProfilePicturePage::kAfterUploadMs);
        QCOMPARE(m_next, 1);
    }

    // A failed upload (the storage and the inline upload both refuse the photo) says so, stores
    // nothing and leaves the photo shown for another try.
    void failedUploadIsReportedAsFailed()
    {
        // Both routes have to refuse: with one left working, the photo could still get through and
        // no failure would be reported.
        m_backend->server().on("PUT", "/profile-images/{imageId}", FakeResponse::json({ { "error", "full" } }, 507));
        m_backend->server().on("PUT", "/updateUserInfo", FakeResponse::json({ { "error", "full" } }, 507));
        const QString file = m_dir->filePath("me.jpg");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(FakeCamera::jpeg(Qt::blue));
        // Closing writes out what QFile has buffered, so the picker finds the whole picture.
        out.close();
        m_picker->file = file;
        open();
        TaskTest::waitForTask(m_page->pickImage());
        QCOMPARE(snackBarText(), QStringLiteral("Failed to upload photo. Please try again."));
        QVERIFY(!m_page->isUploading());
        QVERIFY(m_page->hasPickedPhoto());
        QVERIFY(!m_page->uploadedAddress());
        QCOMPARE(m_page->mainButton()->text(), QStringLiteral("Change Photo"));
        QVERIFY(!m_page->mainButton()->isDisabledFlag());
        QCOMPARE(storedPhoto(), std::nullopt);
        // Far beyond the 800 ms after which a successful upload finishes the step, so a finish
        // wrongly scheduled would show here.
        m_f->clock.advance(5000);
        QCOMPARE(m_next, 0);
    }

    // Every picture the picker can read goes up as its JPEG within 800 x 800 at quality 85, a
    // large photo included; a file that is no picture shows "Error: " and the picker's sentence.
    void picturesFromThePicker_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("uploaded"); // empty: nothing is
        // The sizes follow from fitting the picture into 800 x 800 with its proportions kept: 4000
        // x 3000 shrinks to a fifth, 800 x 600, and the 1600 x 800 PNG to half, 800 x 400.
        QTest::newRow("large photo") << "IMG_1234.jpg" << QSize(800, 600);
        QTest::newRow("9000 x 9000 PNG") << "huge.png" << QSize(800, 800);
        QTest::newRow("PNG") << "me.png" << QSize(800, 400);
        // Already within the limit, so it keeps its size and is not enlarged.
        QTest::newRow("SVG") << "me.svg" << QSize(400, 200);
        QTest::newRow("random bytes named .png") << "noise.png" << QSize();
    }
    void picturesFromThePicker()
    {
        QFETCH(QString, name);
        QFETCH(QSize, uploaded);
        const QString file = m_dir->filePath(name);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (name.endsWith(QLatin1String(".jpg"))) {
            QImage photo(4000, 3000, QImage::Format_RGB32);
            photo.fill(Qt::darkYellow);
            QVERIFY(photo.save(&out, "JPEG"));
        } else if (name == QLatin1String("huge.png")) {
            // The PNG rows are told apart by full name, as noise.png shares their ending and must
            // reach the last branch.
            out.write(solidTrueColourPng(QSize(9000, 9000), qRgb(0x80, 0x40, 0x20)));
        } else if (name == QLatin1String("me.png")) {
            QImage picture(1600, 800, QImage::Format_ARGB32);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(&out, "PNG"));
        } else if (name.endsWith(QLatin1String(".svg"))) {
            out.write(svgDrawing(QSize(400, 200), qRgb(0x2B, 0xC5, 0xFF)));
        } else {
            // One byte repeated 2048 times has no PNG signature, so only the name claims a
            // picture.
            out.write(QByteArray(2048, '\x5a'));
        }
        out.close();
        m_picker->file = file;
        open();
        // The long limit leaves time for the largest row: 9000 x 9000 is 81 million pixels, or 324
        // million bytes at four bytes each.
        TaskTest::waitForTask(m_page->pickImage(), 60'000);
        QCOMPARE(m_picker->options->maxWidth, 800);
        QCOMPARE(m_picker->options->maxHeight, 800);
        QCOMPARE(m_picker->options->imageQuality, 85);
        if (uploaded.isEmpty()) {
            QVERIFY(snackBarText().startsWith(QStringLiteral("Error: ")));
            QVERIFY2(snackBarText().contains(QStringLiteral("The file chosen is not a picture that can be opened.")),
                qPrintable(snackBarText()));
            QVERIFY(!m_page->hasPickedPhoto());
            // Not even an upload address was asked for, so the file was turned down before any
            // upload began.
            QVERIFY(m_backend->server().requestsTo("/getProfileImageUploadUrl").isEmpty());
            return;
        }
        QTRY_COMPARE(snackBarText(), QStringLiteral("Photo uploaded successfully!"));
        const QList<RecordedRequest> puts = m_backend->server().requestsTo("/profile-images/{imageId}", "PUT");
        QCOMPARE(puts.size(), 1);
        // Naming the format checks two things at once: a body that is not JPEG decodes to a null
        // image, whose 0 x 0 size matches no row.
        QCOMPARE(QImage::fromData(puts.first().body, "JPEG").size(), uploaded);
        // The user's own file must survive the upload.
        QVERIFY(QFile::exists(file));
    }

    void cancellingChangesNothing()
    {
        open();
        // No file was given to the picker in this test, so this stands for a file panel closed
        // without a choice.
        TaskTest::waitForTask(m_page->pickImage());
        // Started without waiting, because the task cannot end until the dialog is answered;
        // finish() waits for it after the cancel click.
        const auto taking = TaskTest::start(m_page->takePhoto());
        QTRY_VERIFY(cameraDialog());
        WidgetTest::click(cameraDialog()->cancelButton());
        taking.finish();
        QVERIFY(!m_page->hasPickedPhoto());
        QCOMPARE(m_page->mainButton()->text(), QStringLiteral("Add Photo"));
        QVERIFY(m_backend->server().requestsTo("/getProfileImageUploadUrl").isEmpty());
        QCOMPARE(m_next + m_skip, 0);
    }

    // A click on either entry of the source sheet, as the pointer gives it through the window,
    // closes the sheet and runs the entry: the camera, or the file panel.
    void eachSourceEntryActsOnAClick_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Take Photo") << "sourceTakePhoto";
        QTest::newRow("Choose a Photo") << "sourceChoosePhoto";
    }
    void eachSourceEntryActsOnAClick()
    {
        QFETCH(QString, entry);
        open();
        // The click below goes to the native window, which has to be on screen to receive it.
        QVERIFY(QTest::qWaitForWindowExposed(m_messenger.get()));
        WidgetTest::click(m_page->mainButton());
        IntakePhotoSourceSheet* sheet = m_page->sourceSheet();
        QVERIFY(sheet->isOpen());
        QWidget* target = WidgetTest::find<QWidget>(sheet, entry);
        QVERIFY(target);
        const QPoint inWindow = target->mapTo(m_messenger.get(), target->rect().center());
        QWidget* under = m_messenger->childAt(inWindow);
        // childAt() returns the deepest widget at the point, which may be a label inside the
        // entry. Anything else there would mean the entry is covered.
        QVERIFY(under == target || target->isAncestorOf(under));
        // Sent to the window rather than to the entry, so Qt itself works out which widget is hit.
        QTest::mouseClick(m_messenger->windowHandle(), Qt::LeftButton, {}, inWindow);
        QVERIFY(!sheet->isOpen());
        if (entry == QLatin1String("sourceChoosePhoto")) {
            QTRY_COMPARE(m_picker->opened, 1);
            return;
        }
        QTRY_VERIFY(cameraDialog());
        QCOMPARE(m_picker->opened, 0);
        // Closes the dialog and waits until it is gone, so that no capture is left open when
        // cleanup() destroys the widgets.
        WidgetTest::click(cameraDialog()->cancelButton());
        QTRY_VERIFY(!cameraDialog());
    }

    // The source sheet is white by day and by night, its texts dark on it.
    void theSourceSheetIsWhiteAtEveryHour_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::newRow("noon") << QTime(12, 0);
        QTest::newRow("nine in the evening") << QTime(21, 0);
    }
    void theSourceSheetIsWhiteAtEveryHour()
    {
        QFETCH(QTime, time);
        // Set before open(), so the page is built at the hour under test.
        m_f->clock.setNow(QDateTime(QDate(2026, 1, 15), time));
        open();
        WidgetTest::click(m_page->mainButton());
        IntakePhotoSourceSheet* sheet = m_page->sourceSheet();
        QVERIFY(sheet->isOpen());
        WidgetTest::settleLayouts();
        const QImage shot = sheet->grab().toImage();
        // geometry() is relative to the panel's parent, yet is used below as a position in the
        // sheet's picture; the panel must therefore stay a direct child of the sheet.
        const QRect panel = WidgetTest::find<QWidget>(sheet, "sheetHandle")->parentWidget()->geometry();
        const QColor white(Qt::white);
        QCOMPARE(shot.pixelColor(panel.left() + 8, panel.center().y()), white);
        const QList<StyledText*> texts = sheet->findChildren<StyledText*>();
        // Fixes the count so that the loop cannot pass by finding no texts; a text added to the
        // sheet needs this number changed.
        QCOMPARE(texts.size(), 5);
        for (const StyledText* text : texts) {
            const QRect area(text->mapTo(sheet, QPoint(0, 0)), text->size());
            const QColor ink = WidgetTest::inkIn(shot, area, white);
            // Lightness runs from 0 for black to 255 for white, so the bound rules out pale ink on
            // the white panel.
            QVERIFY2(ink.lightness() < 140, qPrintable(text->text() + " drawn in " + ink.name()));
        }
    }

    // Both clicks land on the same page, since the skip callback here only counts and does not
    // close it.
    void bothSkipControlsFinish()
    {
        open();
        WidgetTest::click(WidgetTest::find<FilledButton>(m_page, "intakeSkip"));
        WidgetTest::click(WidgetTest::find<FilledButton>(m_page, "intakeLater"));
        QCOMPARE(m_skip, 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below,
// after the class.
TALVIO_TEST_MAIN(TestIntakeProfilePicturePage)
#include "tst_intake_profile_picture_page.moc"
