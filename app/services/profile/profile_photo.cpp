#include "app/services/profile/profile_photo.h"

#include "app/services/profile/profile_image_service.h"
#include "app/utils/preferences.h"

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

void ProfilePhoto::setAddress(const QString& address)
{
    const bool changedNow = address != ProfilePhoto::address();
    Preferences::instance().setString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey), address);
    if (changedNow)
        emit changed(address);
}
