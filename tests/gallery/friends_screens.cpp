#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/core/navigation/navigator.h"
#include "app/features/social/friends/friend_suggestions.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/friends/user_profile_sheet.h"

namespace {

constexpr qint64 kGalleryHourUs = 3'600'000'000;

FriendRequest galleryFriendRequest(
    const char* id, const char* from, const char* to, FriendRequestStatus status, qint64 leftHours, qint64 agoHours)
{
    const qint64 now = IsoDateTime::now().microsecondsSinceEpoch();
    FriendRequest request;
    request.requestId = QString::fromLatin1(id);
    request.fromUserId = QStringLiteral("u-") + QString::fromUtf8(from);
    request.fromUserName = QString::fromUtf8(from);
    request.toUserId = QStringLiteral("u-") + QString::fromUtf8(to);
    request.toUserName = QString::fromUtf8(to);
    request.status = status;
    request.createdAt = IsoDateTime::fromMicrosecondsSinceEpoch(now - agoHours * kGalleryHourUs);
    request.expiresAt = IsoDateTime::fromMicrosecondsSinceEpoch(now + leftHours * kGalleryHourUs + 60'000'000);
    return request;
}

FriendsScreen* galleryFriends(int tab)
{
    FriendsScreen* screen = FriendsScreen::preview(tab);
    const QList<FriendInfo> friends { { "u-maya", "Maya", "Lin", std::nullopt },
        { "u-jonah", "Jonah", "Reed", std::nullopt }, { "u-priya", "Priya", "Nair", std::nullopt } };
    const QList<FriendRequest> received { galleryFriendRequest(
                                              "r1", "Elias Berg", "Me", FriendRequestStatus::pending, 30, 18),
        galleryFriendRequest("r2", "Ana Sofia", "Me", FriendRequestStatus::pending, 4, 44),
        galleryFriendRequest("r3", "Spam Account", "Me", FriendRequestStatus::pending, 20, 28),
        galleryFriendRequest("r4", "Leo Marsh", "Me", FriendRequestStatus::declined, -2, 60) };
    const QList<FriendRequest> sent { galleryFriendRequest(
                                          "s1", "Me", "Hana Sato", FriendRequestStatus::pending, 40, 8),
        galleryFriendRequest("s2", "Me", "Tom Ito", FriendRequestStatus::expired, -24, 72) };
    screen->controller().showPreview(
        friends, received, sent, { QStringLiteral("u-Spam Account") }, { QStringLiteral("r1") });
    screen->show();
    return screen;
}

// A new user: no friends, no requests, and the contacts check has matched nobody.
FriendsScreen* galleryNoFriends(int tab)
{
    FriendsScreen* screen = FriendsScreen::preview(tab);
    screen->controller().showPreview({}, {}, {}, {}, {});
    screen->suggestions().showNoMatches();
    screen->show();
    return screen;
}

} // namespace

// The friends screen: its two tabs, each also empty, and a user found by handle.
GALLERY_SCREEN("friends", QSize(420, 860), [] { return galleryFriends(0); });
GALLERY_SCREEN("friends-empty", QSize(420, 860), [] { return galleryNoFriends(0); });
GALLERY_SCREEN("friends-requests", QSize(420, 860), [] { return galleryFriends(1); });
GALLERY_SCREEN("friends-requests-empty", QSize(420, 860), [] { return galleryNoFriends(1); });
GALLERY_SCREEN("friends-profile-sheet", kGalleryWindow, [] {
    auto* navigator = new Navigator;
    navigator->resize(kGalleryWindow);
    navigator->push(galleryFriends(0));
    UserProfileSheet::show(navigator->currentScreen(), QStringLiteral("u-priya"), QStringLiteral("priya"),
        QStringLiteral("Priya Nair"), QString());
    return navigator;
});
