#include "app/services/profile/profile_photo.h"

#include "app/services/profile/profile_image_service.h"
#include "app/utils/preferences.h"
#include "app/utils/user_cache.h"

ProfilePhoto& ProfilePhoto::instance()
{
    static ProfilePhoto* photo = new ProfilePhoto;
    return *photo;
}

QString ProfilePhoto::address()
{
    return Preferences::instance()
        .getString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey))
        .value_or(QString());
}

QString ProfilePhoto::localFile(const QString& address)
{
    if (!address.startsWith(QLatin1String(kLocalPrefix)))
        return {};
    return Preferences::instance().getString(QString::fromLatin1(kLocalPathKey)).value_or(QString());
}

void ProfilePhoto::setAddress(const QString& address)
{
    const bool changedNow = address != ProfilePhoto::address();
    Preferences::instance().setString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey), address);
    if (changedNow)
        emit changed(address);
}

QString ProfilePhoto::setKeptHere(const QString& userId, const QString& path)
{
    const QString local
        = QString::fromLatin1(kLocalPrefix) + QStringLiteral("profile_") + userId + QStringLiteral(".jpg");
    Preferences& preferences = Preferences::instance();
    const QString keptBefore = preferences.getString(QString::fromLatin1(kLocalPathKey)).value_or(QString());
    preferences.setString(QString::fromLatin1(kLocalPathKey), path);
    // The photo kept before is replaced: its copy in the user's cache goes.
    if (!keptBefore.isEmpty() && keptBefore != path)
        UserCache::removeIfCached(keptBefore);
    const bool sameAddress = local == address();
    setAddress(local);
    // The same address now stands for another file.
    if (sameAddress && keptBefore != path)
        emit changed(local);
    return local;
}
