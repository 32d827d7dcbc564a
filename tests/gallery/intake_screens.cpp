/*
 * Registers gallery screens for the intake pages and the camera dialog. Each page gets actions
 * that do nothing and, where it takes an answer, a text controller already holding the stored one.
 * A plain holder widget owns that controller and lays the page out without margins. States beyond
 * the first view are reached by driving the finished page, by filling its fields, opening a
 * category or clicking a button. The camera dialog runs on a fake camera and is shown by a
 * Navigator above the photo page.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/intake/intake_dob_page.h"
#include "app/features/intake/intake_profile_picture_page.h"
#include "app/features/intake/intake_question_page.h"
#include "app/features/intake/intake_radio_page.h"
#include "app/features/intake/intake_select_page.h"
#include "app/platform/plugin_registry.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/fake_camera.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Stands above the registrations because objects in one file are initialised in the order they are
// defined.
const QSize kIntakePhone(420, 860);

// index counts from 0, so index 2 of 3 is the last page. Without skip the last function is empty
// rather than one that does nothing, so a page can test for it.
IntakePageActions galleryActions(int index, int total, bool skip = true)
{
    return { index, total, [] {}, [] {}, skip ? std::function<void()>([] {}) : std::function<void()>() };
}

// The controller belongs to owner, which is why the builders create their holder before the page.
TextEditingController* galleryAnswer(QWidget* owner, const QString& text)
{
    return new TextEditingController(text, owner);
}

QWidget* dobPage(const QString& stored, bool showError)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new IntakeDobPage(galleryAnswer(holder, stored), galleryActions(0, 3), false);
    layout->addWidget(page);
    // 2001 is not a leap year, so February 29 does not exist and confirm() is given a date it
    // cannot accept.
    if (showError) {
        page->monthBox()->setText(QStringLiteral("02"));
        page->dayBox()->setText(QStringLiteral("29"));
        page->yearBox()->setText(QStringLiteral("2001"));
        page->confirm();
    }
    return holder;
}

QWidget* radioPage(const QString& id, const QString& title, const QString& stored, int index, int total, bool skip)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // One id looks up both the options and the info text, so it must be one that IntakeOptions
    // knows. An empty stored text leaves the page without an answer.
    layout->addWidget(new IntakeRadioPage(title, IntakeOptions::options(id), galleryAnswer(holder, stored),
        galleryActions(index, total, skip), IntakeOptions::infoText(id)));
    return holder;
}

// Starts with "Korean" as the stored answer in each variant. An empty open or query skips that
// step, so the screens can be combined freely from one function.
QWidget* selectPage(const QString& query, const QString& open, bool info)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new IntakeSelectPage(QStringLiteral("Cultural background"), IntakeOptions::ethnicityInfo(),
        IntakeOptions::ethnicityCategories(), IntakeOptions::ethnicitySubCategories(),
        galleryAnswer(holder, QStringLiteral("Korean")), galleryActions(0, 5));
    layout->addWidget(page);
    // The category is tapped before any search text is entered, while the list is still
    // unfiltered.
    if (!open.isEmpty())
        page->tapItem(open);
    if (!query.isEmpty())
        page->searchField()->setText(query);
    if (info)
        page->toggleInfo();
    return holder;
}

QWidget* questionPage(const QString& text)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    const IntakeQuestion question { QStringLiteral("hopes"), QStringLiteral("What brings you here?"),
        QStringLiteral("Tell us what you hope to find in your conversations."), IntakeIcon::chatBubble, 2 };
    layout->addWidget(new IntakeQuestionPage(question, galleryAnswer(holder, text), galleryActions(2, 7)));
    return holder;
}

// There is no stored answer to own here, so the page is returned without a holder.
QWidget* photoPage(bool sheet)
{
    auto* page = new IntakeProfilePicturePage(galleryActions(2, 3));
    if (sheet)
        page->showImageSourceDialog();
    return page;
}

// The camera dialog over the intake's photo page, shown by the navigator as the app shows it, so
// it keeps to the window whatever its size.
QWidget* cameraDialog(bool available, bool capturing = false)
{
    // The fake has to be set up before the move and registered before the dialog is made, so that
    // the dialog finds this camera.
    auto camera = std::make_unique<FakeCamera>();
    camera->available = available;
    // A capture that hangs never finishes, which holds the dialog in its capturing state while it
    // is drawn.
    camera->captureHangs = capturing;
    PluginRegistry::instance().registerPlugin(std::move(camera));
    auto* navigator = new Navigator;
    navigator->push(new IntakeProfilePicturePage(galleryActions(2, 3)));
    auto* dialog = new MacOSCameraCaptureDialog;
    navigator->pushPopup(dialog, PopupRouteOptions { .barrierDismissible = false });
    // Clicked only once the dialog is on the navigator, so the capture starts from a dialog that
    // is already showing.
    if (capturing)
        dialog->captureButton()->click();
    return navigator;
}

} // namespace

GALLERY_SCREEN("intake-dob", kIntakePhone, [] { return dobPage(QString(), false); });
GALLERY_SCREEN("intake-dob-error", kIntakePhone, [] { return dobPage(QString(), true); });
GALLERY_SCREEN("intake-dob-stored", kIntakePhone, [] { return dobPage(QStringLiteral("1990-05-01"), false); });
GALLERY_SCREEN("intake-radio-gender", kIntakePhone, [] {
    return radioPage(QStringLiteral("gender"), QStringLiteral("Gender"), QStringLiteral("Female"), 1, 3, false);
});
GALLERY_SCREEN("intake-radio-denomination", kIntakePhone,
    [] { return radioPage(QStringLiteral("denomination"), QStringLiteral("Denomination"), QString(), 4, 5, true); });
GALLERY_SCREEN("intake-select", kIntakePhone, [] { return selectPage(QString(), QString(), false); });
GALLERY_SCREEN(
    "intake-select-search", kIntakePhone, [] { return selectPage(QStringLiteral("other"), QString(), false); });
// Opens "Asian" and the info text together, so one screen covers both.
GALLERY_SCREEN(
    "intake-select-category", kIntakePhone, [] { return selectPage(QString(), QStringLiteral("Asian"), true); });
GALLERY_SCREEN("intake-question", kIntakePhone,
    [] { return questionPage(QStringLiteral("Honest conversations about faith and everyday life.")); });
GALLERY_SCREEN("intake-question-empty", kIntakePhone, [] { return questionPage(QString()); });
GALLERY_SCREEN("intake-photo", kIntakePhone, [] { return photoPage(false); });
GALLERY_SCREEN("intake-photo-sheet", kIntakePhone, [] { return photoPage(true); });
GALLERY_SCREEN("camera-dialog", QSize(560, 520), [] { return cameraDialog(true); });
// The camera is available here as well; only the capture is left pending.
GALLERY_SCREEN("camera-dialog-capturing", QSize(560, 520), [] { return cameraDialog(true, true); });
GALLERY_SCREEN("camera-dialog-unavailable", QSize(560, 520), [] { return cameraDialog(false); });
// The window's smallest and a large one.
GALLERY_SCREEN("camera-dialog-small-window", QSize(400, 400), [] { return cameraDialog(true); });
// Same dialog as "camera-dialog"; only the window size differs.
GALLERY_SCREEN("camera-dialog-large-window", QSize(1280, 1000), [] { return cameraDialog(true); });
