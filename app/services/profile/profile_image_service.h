#pragma once

#include "app/api/http_response.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// How a profile photo upload ended.
struct ProfileImageUploadResult {
    enum class Outcome {
        // The photo is stored and is the user's profile photo: address is its public address.
        uploaded,
        // Nothing changed; the user may try again.
        failed,
        // No session token can be had: message tells the user to sign in again.
        authenticationRequired,
    };

    Outcome outcome = Outcome::failed;
    QString address;
    QString message;

    bool isUploaded() const { return outcome == Outcome::uploaded; }
};

// Uploads a photo file as the user's profile photo: asks the backend for a pre-signed upload
// address, PUTs the bytes there, then saves the public address on the user record and under the
// preference "profile_image_url". Without a usable upload address, when the storage refuses the
// bytes or when a step fails on the way, the photo goes inline in a profile update instead; once
// the backend has taken it (200), the photo is kept on this machine under a "local://" address
// that becomes the photo's. A photo no step stored is a failure and stores nothing. Upload and
// public addresses are taken only when https (or, in development, the loopback fake backend).
// Never raises. Every screen that uploads makes its own.
class ProfileImageService {
public:
    static constexpr auto kProfileImageUrlKey = "profile_image_url";
    static constexpr auto kLogTag = "ProfileImageService";
    static constexpr qint64 kUploadTimeoutMs = 60'000;

    // Afterwards, taken or not, a file of the user's photo cache (a photo taken, or the picker's
    // copy, for this upload) is deleted, unless it is the photo now kept on this machine.
    QCoro::Task<ProfileImageUploadResult> uploadProfileImage(QString filePath, QString userId);
    // Removes the photo from the user record; true when the backend did (then "profile_image_url"
    // is emptied). A refusal leaves the stored address as it was. Never raises.
    QCoro::Task<bool> deleteProfileImage();

    // The content type of a photo file by its extension: jpg and jpeg, png, gif, webp; anything
    // else counts as JPEG.
    static QString contentTypeFor(const QString& filePath);

private:
    struct UploadTarget {
        QString uploadUrl;
        QString publicUrl;
    };
    // The upload target, or the result the upload ends with when there is no usable one.
    struct TargetAnswer {
        std::optional<UploadTarget> target;
        ProfileImageUploadResult failure;
    };
    QCoro::Task<ProfileImageUploadResult> uploadFile(QString filePath, QString userId);
    QCoro::Task<TargetAnswer> getPresignedUrl(QString userId);
    QCoro::Task<bool> putBytes(const UploadTarget& target, const QString& filePath);
    QCoro::Task<bool> updateUserProfileImage(QString publicUrl);
    // PUT updateUserInfo with the photo's bytes in Base64; on 200 the photo is kept here.
    QCoro::Task<ProfileImageUploadResult> uploadViaBase64OrLocal(QString userId, QString filePath);
    // PUT updateUserInfo with "profile_picture": address (empty removes the photo).
    QCoro::Task<HttpResponse> sendProfilePicture(QString address);
    QCoro::Task<std::optional<QString>> tryRefreshToken();

    QString m_token;
};
