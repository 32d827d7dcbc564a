#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/features/account/banned_user_screen.h"
#include "app/utils/iso_date_time.h"

#include <QAbstractButton>

namespace {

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

} // namespace

GALLERY_SCREEN("banned-user-permanent", QSize(420, 860), [] {
    return bannedScreen(
        galleryBan(BanStatus::kPermanentBan, "Your account has been permanently suspended for repeated harassment."));
});

GALLERY_SCREEN("banned-user-temporary", QSize(420, 860), [] {
    BanStatus status
        = galleryBan(BanStatus::kTemporaryBan, "Your account has been suspended for sharing inappropriate content.");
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
