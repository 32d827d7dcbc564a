/*
 * Shows the profile editor with its sheets and the user's own profile page. The editor has no
 * preview data, so profileEditor writes sample values to Preferences, pushes the screen, waits for
 * it to load and removes the values again; editorWith then runs an optional step that opens a
 * sheet or sets a button's state. The profile page works differently: mePage fills a
 * MeController::Preview and passes it in, with a portrait painted to a temporary file when a photo
 * is wanted.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/core/navigation/navigator.h"
#include "app/features/account/username_change_screen.h"
#include "app/features/profile/me/me_screen.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/services/profile/profile_image_service.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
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
    // A negative value stores no change date at all. From 0 up, the date is counted back from now
    // in UTC: 3 stores the moment three days ago, which the locked-username screen relies on.
    if (handleDaysAgo >= 0) {
        preferences.setString(QString::fromLatin1(UsernameChangeScreen::kLastUsernameChangeDateKey),
            Clock::instance().now().toUTC().addDays(-handleDaysAgo).toString(Qt::ISODate));
    }
    // The sample bio is used only when the caller asked for a complete profile and gave no text of
    // its own. If the bio is still empty after this, the key is not written.
    if (complete && bio.isEmpty())
        bio = QStringLiteral("Curious mind and good listener. Coffee first, then the big questions.");
    if (!bio.isEmpty())
        preferences.setString(QString::fromLatin1(ProfileEditController::kUserBioKey), bio);
    auto* screen = new ProfileEditScreen;
    navigator->push(screen);
    // Loading must end before the keys are removed below, or the editor could read them too late
    // and come up blank. After 2000 ms without success it warns and carries on with the screen as
    // it is.
    if (!QTest::qWaitFor([screen] { return !screen->controller().loading(); }, 2000))
        qWarning("The profile editor did not load");
    // Lists each key that may have been written above, so a new sample value needs its key here
    // too. The first two are the ones saveName and saveEmail are expected to write.
    for (const char* key : { "user_name", "user_email", UsernameChangeScreen::kUserHandleKey,
             UsernameChangeScreen::kLastUsernameChangeDateKey, ProfileEditController::kUserBioKey })
        preferences.remove(QString::fromLatin1(key));
    return screen;
}

Navigator* editorWith(bool complete, int handleDaysAgo, const std::function<void(ProfileEditScreen*)>& then = {})
{
    auto* navigator = new Navigator;
    ProfileEditScreen* screen = profileEditor(navigator, complete, handleDaysAgo);
    // Runs after loading, so what it opens or changes is not overtaken by the loaded values. An
    // empty function is skipped, since calling one would throw.
    if (then)
        then(screen);
    return navigator;
}

} // namespace

GALLERY_SCREEN("profile-edit", QSize(420, 1100), [] { return editorWith(false, -1); });

GALLERY_SCREEN("profile-edit-locked-username", QSize(620, 1100), [] { return editorWith(true, 3); });

GALLERY_SCREEN("profile-edit-long-bio", QSize(420, 1100), [] {
    auto* navigator = new Navigator;
    // Calls profileEditor directly because editorWith has no parameter for a bio.
    profileEditor(navigator, true, -1,
        QStringLiteral("Curious mind and good listener. Coffee first, then the big questions about life, faith and "
                       "everything in between. Always up for a walk. Say hi!"));
    return navigator;
});

// The bio button as it shows while a suggestion is being written.
GALLERY_SCREEN("profile-edit-writing-bio", QSize(420, 1100), [] {
    return editorWith(true, 3, [](ProfileEditScreen* screen) {
        screen->findChild<FilledButton*>(QStringLiteral("bioButton"))->setLoading(true);
    });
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
        // The first text repeats the sample bio stored for a complete profile, so the comparison
        // starts from what the editor behind it shows; change both together.
        screen->showBioDiffSheet(
            QStringLiteral("Curious mind and good listener. Coffee first, then the big questions."),
            QStringLiteral("Here to grow one honest conversation at a time."));
    });
});

GALLERY_SCREEN("profile-edit-not-enough-data", QSize(420, 900),
    [] { return editorWith(false, -1, [](ProfileEditScreen* screen) { screen->showNotEnoughDataSheet(2); }); });

namespace {

// A made-up portrait: a warm backdrop, a head and shoulders.
QString galleryPortraitFile()
{
    QImage image(600, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(0xF2C6A0));
    sky.setColorAt(1, QColor(0x7A4E6E));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3B2F4A));
    // The shoulders reach down to y 940 on an 800 pixel image, so the lower edge cuts them off as
    // in a portrait.
    painter.drawEllipse(QRectF(110, 520, 380, 420));
    painter.setBrush(QColor(0xC98F6B));
    painter.drawEllipse(QRectF(200, 230, 200, 250));
    painter.setBrush(QColor(0x2A2024));
    // Angles are in sixteenths of a degree, so 180 * 16 spans the upper half of the ellipse, from
    // y 210 to 295. It is drawn after the head to cover its top as hair.
    painter.drawChord(QRectF(190, 210, 220, 170), 0, 180 * 16);
    painter.end();
    // The file name is fixed, so each build overwrites the same file. The painter has ended by
    // now, so the image is complete when it is saved.
    const QString file = QDir::temp().filePath(QStringLiteral("talvio-gallery-portrait.png"));
    image.save(file);
    return file;
}

MeScreen* mePage(bool withPhoto)
{
    // withPhoto switches several figures at once, so the two pages differ in more than the
    // picture: premium or not, 12 pending requests or 2, one friend or five, and free coins or
    // none.
    MeController::Preview figures {
        .userName = QStringLiteral("Maya Kowalski"),
        .isPremium = withPhoto,
        .walletCoins = 42.5,
        .freeCoins = withPhoto ? 3.0 : 0.0,
        .pendingRequestCount = withPhoto ? 12 : 2,
        .connectionCount = 7,
        .friendCount = withPhoto ? 1 : 5,
    };
    if (withPhoto) {
        figures.profileImageUrl = QStringLiteral("local://profile_gallery.jpg");
        figures.profileImageFile = galleryPortraitFile();
    }
    return MeScreen::preview(figures);
}

} // namespace

// The profile page: without a photo (the placeholder), and with a kept photo, premium and a
// full badge.
GALLERY_SCREEN("me", QSize(420, 1500), [] { return mePage(false); });
GALLERY_SCREEN("me-photo", QSize(420, 1500), [] { return mePage(true); });
// At the window's size, read to its end.
GALLERY_SCREEN("me-end", kGalleryWindow, [] {
    MeScreen* screen = mePage(false);
    galleryScrollToEnd(screen, 1500);
    return screen;
});
// Before the counts come (or with none to come): zero counters.
GALLERY_SCREEN(
    "me-no-counts", QSize(420, 900), [] { return MeScreen::preview({ .userName = QStringLiteral("Maya Kowalski") }); });
