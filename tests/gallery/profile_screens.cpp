#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/account/username_change_screen.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/services/profile/profile_image_service.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"

#include <QTest>

namespace {

// The profile editor loaded from stored values (no session), the values taken away again so no
// other screen of the gallery sees them.
ProfileEditScreen* profileEditor(Navigator* navigator, bool complete, int handleDaysAgo = -1, QString bio = {})
{
    Preferences& preferences = Preferences::instance();
    preferences.saveName(QStringLiteral("Maya Kowalski"));
    preferences.saveEmail(QStringLiteral("maya@talvio.app"));
    preferences.setString(QString::fromLatin1(UsernameChangeScreen::kUserHandleKey), QStringLiteral("maya.k"));
    if (handleDaysAgo >= 0) {
        preferences.setString(QString::fromLatin1(UsernameChangeScreen::kLastUsernameChangeDateKey),
            Clock::instance().now().toUTC().addDays(-handleDaysAgo).toString(Qt::ISODate));
    }
    if (complete && bio.isEmpty())
        bio = QStringLiteral("Curious mind and good listener. Coffee first, then the big questions.");
    if (!bio.isEmpty())
        preferences.setString(QString::fromLatin1(ProfileEditController::kUserBioKey), bio);
    auto* screen = new ProfileEditScreen;
    navigator->push(screen);
    if (!QTest::qWaitFor([screen] { return !screen->controller().loading(); }, 2000))
        qWarning("The profile editor did not load");
    for (const char* key : { "user_name", "user_email", UsernameChangeScreen::kUserHandleKey,
             UsernameChangeScreen::kLastUsernameChangeDateKey, ProfileEditController::kUserBioKey })
        preferences.remove(QString::fromLatin1(key));
    return screen;
}

Navigator* editorWith(bool complete, int handleDaysAgo, const std::function<void(ProfileEditScreen*)>& then = {})
{
    auto* navigator = new Navigator;
    ProfileEditScreen* screen = profileEditor(navigator, complete, handleDaysAgo);
    if (then)
        then(screen);
    return navigator;
}

} // namespace

GALLERY_SCREEN("profile-edit", QSize(420, 1100), [] { return editorWith(false, -1); });

GALLERY_SCREEN("profile-edit-locked-username", QSize(620, 1100), [] { return editorWith(true, 3); });

GALLERY_SCREEN("profile-edit-long-bio", QSize(420, 1100), [] {
    auto* navigator = new Navigator;
    profileEditor(navigator, true, -1,
        QStringLiteral("Curious mind and good listener. Coffee first, then the big questions about life, faith and "
                       "everything in between. Always up for a walk. Say hi!"));
    return navigator;
});

GALLERY_SCREEN("profile-edit-photo-sheet", QSize(420, 900),
    [] { return editorWith(false, -1, [](ProfileEditScreen* screen) { screen->openPhotoSheet(); }); });

GALLERY_SCREEN("profile-edit-bio-options", QSize(420, 900), [] {
    return editorWith(true, -1, [](ProfileEditScreen* screen) {
        screen->showBioOptionsSheet({ QStringLiteral("Curious mind, good listener, always up for a real conversation."),
            QStringLiteral("Here to grow one honest conversation at a time."),
            QStringLiteral("Coffee first, then big questions about life and faith.") });
    });
});

GALLERY_SCREEN("profile-edit-bio-compare", QSize(420, 900), [] {
    return editorWith(true, -1, [](ProfileEditScreen* screen) {
        screen->showBioDiffSheet(
            QStringLiteral("Curious mind and good listener. Coffee first, then the big questions."),
            QStringLiteral("Here to grow one honest conversation at a time."));
    });
});

GALLERY_SCREEN("profile-edit-not-enough-data", QSize(420, 900),
    [] { return editorWith(false, -1, [](ProfileEditScreen* screen) { screen->showNotEnoughDataSheet(2); }); });
