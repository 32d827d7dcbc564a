/*
 * Builds the account pages: ban notices, the notification permission page, the language picker and
 * the username form. Each GALLERY_SCREEN entry pairs a name and a size with a lambda that returns
 * a Navigator already holding its screen. Ban pages prepare a BanStatus and hand it to
 * bannedScreen, while the others go through inNavigator. Where a state is reached only by use, the
 * lambda or helper finds the control by its object name and clicks or types before the page is
 * returned.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/account/banned_user_screen.h"
#include "app/features/account/modern_language_picker_screen.h"
#include "app/features/account/notification_permission_screen.h"
#include "app/features/account/username_change_screen.h"
#include "app/utils/iso_date_time.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

// A null message leaves banMessage at the default of BanStatus, which lets a page appear without a
// custom text.
BanStatus galleryBan(const char* type, const char* message)
{
    BanStatus status;
    status.isBanned = true;
    status.banType = QString::fromLatin1(type);
    if (message)
        status.banMessage = QString::fromUtf8(message);
    return status;
}

Navigator* bannedScreen(const BanStatus& status)
{
    auto* navigator = new Navigator;
    navigator->push(new BannedUserScreen(
        status, [] {}, [] {}));
    return navigator;
}

Navigator* inNavigator(QWidget* screen)
{
    auto* navigator = new Navigator;
    navigator->push(screen);
    return navigator;
}

// The username screen with text typed into its field.
Navigator* usernameScreen(const QString& typed)
{
    auto* screen = new UsernameChangeScreen(QStringLiteral("maya.k"));
    Navigator* navigator = inNavigator(screen);
    // Null and empty differ here: QString() leaves the field as the screen set it up, while an
    // empty string would clear it. The field is cleared first because key clicks add to the text
    // already there. Key clicks are used instead of setText because QLineEdit emits textEdited
    // only for edits made by the user.
    if (auto* input = screen->findChild<QLineEdit*>(QStringLiteral("usernameInput")); input && !typed.isNull()) {
        input->clear();
        QTest::keyClicks(input, typed);
    }
    return navigator;
}

} // namespace

GALLERY_SCREEN("banned-user-permanent", QSize(420, 860), [] {
    return bannedScreen(
        galleryBan(BanStatus::kPermanentBan, "Your account has been permanently suspended for repeated harassment."));
});

GALLERY_SCREEN("banned-user-temporary", QSize(420, 860), [] {
    BanStatus status
        = galleryBan(BanStatus::kTemporaryBan, "Your account has been suspended for sharing inappropriate content.");
    // The 3LL keeps the product in 64 bits: three days are 259,200,000,000 microseconds, far
    // beyond a 32-bit int. Taking off 1000 puts the end one millisecond short of three full days
    // from now.
    const qint64 threeDaysUs = 3LL * 24 * 3600 * 1000 * 1000 - 1000;
    status.banExpiresAt
        = IsoDateTime::fromMicrosecondsSinceEpoch(IsoDateTime::now().microsecondsSinceEpoch() + threeDaysUs).toString();
    return bannedScreen(status);
});

GALLERY_SCREEN("banned-user-temporary-no-end", QSize(420, 860), [] {
    BanStatus status = galleryBan(BanStatus::kTemporaryBan, nullptr);
    status.canAppeal = false;
    return bannedScreen(status);
});

GALLERY_SCREEN("banned-user-device", QSize(420, 860), [] { return bannedScreen(BanStatus::deviceBanned()); });

GALLERY_SCREEN("banned-user-appeal-dialog", QSize(420, 860), [] {
    Navigator* navigator = bannedScreen(galleryBan(BanStatus::kPermanentBan, nullptr));
    auto* appeal = navigator->findChild<QAbstractButton*>(QStringLiteral("appealButton"));
    if (appeal)
        appeal->click();
    return navigator;
});

GALLERY_SCREEN(
    "notification-permission", QSize(420, 900), [] { return inNavigator(new NotificationPermissionScreen(true)); });

GALLERY_SCREEN("notification-permission-denied", QSize(420, 900), [] {
    Navigator* navigator = inNavigator(new NotificationPermissionScreen(true));
    if (auto* enable = navigator->findChild<QAbstractButton*>(QStringLiteral("enableButton")))
        enable->click();
    return navigator;
});

GALLERY_SCREEN("language-picker", QSize(420, 860), [] { return inNavigator(new ModernLanguagePickerScreen); });

GALLERY_SCREEN("language-picker-french-interface", QSize(420, 860), [] {
    Navigator* navigator = inNavigator(new ModernLanguagePickerScreen);
    // Qt passes a widget's locale down to children that have not set their own, so setting it on
    // the navigator reaches the picker inside.
    navigator->setLocale(QLocale(QStringLiteral("fr")));
    return navigator;
});

GALLERY_SCREEN("username-change", QSize(420, 760), [] { return usernameScreen(QString()); });

GALLERY_SCREEN("username-change-too-short", QSize(420, 760), [] { return usernameScreen(QStringLiteral("ab")); });

GALLERY_SCREEN("username-change-same", QSize(420, 760), [] { return usernameScreen(QStringLiteral("maya.k")); });

// Typed with no session: the check cannot be made, which the error state says.
GALLERY_SCREEN("username-change-error", QSize(420, 760), [] { return usernameScreen(QStringLiteral("maya.kay")); });
