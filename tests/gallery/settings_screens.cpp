#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/settings/developer_options_screen.h"
#include "app/features/settings/personal_data_screen.h"
#include "app/features/settings/settings_screen.h"
#include "app/features/settings/support_and_feedback_screen.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace {

// screen on a navigator that is already on screen, so what starts after the first frame runs.
template <class Screen> Navigator* settingsPageOnScreen(Screen* screen)
{
    auto* navigator = new Navigator;
    navigator->resize(420, 860);
    navigator->push(screen);
    navigator->show();
    QCoreApplication::processEvents();
    return navigator;
}

Navigator* supportForm(bool listOpen)
{
    auto* screen = new SupportAndFeedbackScreen;
    Navigator* navigator = settingsPageOnScreen(screen);
    if (listOpen) {
        screen->toggleDropdown();
    } else {
        screen->toggleDropdown();
        screen->selectCategory(QStringLiteral("Bug Report"));
        screen->feedbackController()->setText(
            QStringLiteral("The chat page froze after I sent a photo, and the reply never came."));
    }
    return navigator;
}

Navigator* personalData(bool confirming)
{
    auto* screen = new PersonalDataScreen;
    Navigator* navigator = settingsPageOnScreen(screen);
    screen->firstNameField()->setText(QStringLiteral("Ada"));
    screen->lastNameField()->setText(QStringLiteral("Lovelace"));
    if (confirming)
        screen->confirmDeletion();
    return navigator;
}

} // namespace

// The settings list with its cards (the Developer card in development builds).
GALLERY_SCREEN("settings", QSize(420, 860), [] { return settingsPageOnScreen(new SettingsScreen); });

// The support form: as it opens (its placeholders), its category list open, and filled in before
// sending.
GALLERY_SCREEN("support-feedback", QSize(420, 860), [] { return settingsPageOnScreen(new SupportAndFeedbackScreen); });
GALLERY_SCREEN("support-feedback-list", QSize(420, 860), [] { return supportForm(true); });
GALLERY_SCREEN("support-feedback-filled", QSize(420, 860), [] { return supportForm(false); });

// Personal data, and the question before the account is deleted.
GALLERY_SCREEN("personal-data", QSize(420, 860), [] { return personalData(false); });
GALLERY_SCREEN("personal-data-delete", QSize(420, 860), [] { return personalData(true); });

GALLERY_SCREEN("developer-options", QSize(420, 860), [] { return settingsPageOnScreen(new DeveloperOptionsScreen); });
