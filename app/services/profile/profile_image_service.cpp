/*
 * Puts a photo file on the user's record, by way of a storage address or, failing that, inside the
 * profile update itself. uploadProfileImage wraps uploadFile, which asks getPresignedUrl for a
 * target, sends the bytes with putBytes and then saves the public address through
 * updateUserProfileImage; uploadViaBase64OrLocal is the fallback. getPresignedUrl and
 * deleteProfileImage load m_token, and the profile updates that follow read it from there, so one
 * of them has to run first. ProfilePhoto learns of a new address only after the backend has
 * accepted the change.
 */
#include "app/services/profile/profile_image_service.h"

#include "app/api/api_config.h"
#include "app/api/auth_api.h"
#include "app/api/direct_request.h"
#include "app/core/session/user_session.h"
#include "app/services/profile/profile_photo.h"
#include "app/utils/media_url.h"
#include "app/utils/user_cache.h"

#include <QDebug>
#include <QFile>

namespace {

// The first message is for a session with no token and none to be had by refreshing; the second is
// for a token the backend answered with 401 and that could not be renewed.
const QString kNoTokenMessage = QStringLiteral("Please log in to upload a profile photo");
const QString kExpiredMessage = QStringLiteral("Session expired. Please log in again.");

void profileImageLog(const QString& line)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside line is printed as it
    // is.
    qDebug().noquote() << QStringLiteral("[%1] %2").arg(QString::fromLatin1(ProfileImageService::kLogTag), line);
}

ProfileImageUploadResult profileImageFailed()
{
    return { ProfileImageUploadResult::Outcome::failed, {}, {} };
}

ProfileImageUploadResult authenticationRequired(const QString& message)
{
    return { ProfileImageUploadResult::Outcome::authenticationRequired, {}, message };
}

HttpRequest uploadUrlRequest(const QString& userId, const QString& token)
{
    const Json body = { { "user_id", userId }, { "content_type", "image/jpeg" } };
    return DirectRequest::jsonRequest("POST",
        DirectRequest::url(ApiConfig::dynamicBaseUrl(), QStringLiteral("/getProfileImageUploadUrl")), token, body);
}

// The first of two keys that holds text.
QString firstText(const Json& object, const char* key, const char* fallbackKey)
{
    // An empty value under the first key counts as missing. With neither key present the result is
    // an empty string, which getPresignedUrl leaves to its address check.
    const std::optional<QString> value = DirectRequest::textOf(object, key);
    if (value && !value->isEmpty())
        return *value;
    return DirectRequest::textOf(object, fallbackKey).value_or(QString());
}

} // namespace

QString ProfileImageService::contentTypeFor(const QString& filePath)
{
    const qsizetype dot = filePath.lastIndexOf(QLatin1Char('.'));
    // Without a dot the whole path is compared, matches none of the types and ends as JPEG.
    // "/photos/Me.PNG" gives "png", so case does not matter.
    const QString extension = (dot < 0 ? filePath : filePath.mid(dot + 1)).toLower();
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

QCoro::Task<ProfileImageUploadResult> ProfileImageService::uploadProfileImage(QString filePath, QString userId)
{
    // filePath is passed as a copy because it is needed again below. The file may be deleted only
    // once uploadFile has ended, since the inline route opens it a second time.
    const ProfileImageUploadResult result = co_await uploadFile(filePath, std::move(userId));
    // A photo the app took or prepared has served its purpose, unless it is now the photo kept
    // here: the user picks or takes another to try again. A file the user picked is never touched.
    if (!result.address.startsWith(QLatin1String(ProfilePhoto::kLocalPrefix)))
        UserCache::removeIfCached(filePath);
    co_return result;
}

QCoro::Task<ProfileImageUploadResult> ProfileImageService::uploadFile(QString filePath, QString userId)
{
    // co_await is not allowed inside a catch handler, so the handlers only set this flag and the
    // inline upload is awaited after the try block.
    bool goesInline = false;
    try {
        const TargetAnswer answer = co_await getPresignedUrl(userId);
        // This is tested before the target because a missing sign-in must end the upload, while
        // any other missing target leads to the inline route.
        if (answer.failure.outcome == ProfileImageUploadResult::Outcome::authenticationRequired)
            co_return answer.failure;
        if (!answer.target) {
            profileImageLog(QStringLiteral("No upload address: the photo goes inline"));
            goesInline = true;
        } else if (!co_await putBytes(*answer.target, filePath)) {
            goesInline = true;
        } else if (!co_await updateUserProfileImage(answer.target->publicUrl)) {
            // The storage has the bytes here but the backend refused the address. That ends the
            // upload as failed, without an inline attempt; only an exception from this step would
            // lead to one.
            co_return profileImageFailed();
        } else {
            ProfilePhoto::instance().setAddress(answer.target->publicUrl);
            profileImageLog(QStringLiteral("Profile photo uploaded"));
            co_return ProfileImageUploadResult { ProfileImageUploadResult::Outcome::uploaded, answer.target->publicUrl,
                {} };
        }
    } catch (const std::exception& error) {
        profileImageLog(
            QStringLiteral("Upload failed, the photo goes inline: %1").arg(QString::fromUtf8(error.what())));
        goesInline = true;
    } catch (...) {
        profileImageLog(QStringLiteral("Upload failed, the photo goes inline"));
        goesInline = true;
    }
    if (!goesInline)
        co_return profileImageFailed();
    const ProfileImageUploadResult result = co_await uploadViaBase64OrLocal(std::move(userId), std::move(filePath));
    co_return result;
}

QCoro::Task<ProfileImageUploadResult> ProfileImageService::uploadViaBase64OrLocal(QString userId, QString filePath)
{
    // Exceptions end here as a failed result, since uploadFile awaits this method outside its own
    // try block.
    try {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            profileImageLog(QStringLiteral("Cannot read the photo file"));
            co_return profileImageFailed();
        }
        // The whole file is held in memory and grows by a third in Base64: 3 MB of photo becomes 4
        // MB of text in the body.
        const QByteArray encoded = file.readAll().toBase64();
        const Json body = { { "user_id", userId }, { "profile_picture_base64", QString::fromLatin1(encoded) } };
        // The token can still be empty when reading the session raised before one was stored; the
        // request then carries the content type alone.
        const HttpHeaders headers = m_token.isEmpty() ? HttpHeaders { { "Content-Type", "application/json" } }
                                                      : DirectRequest::jsonHeaders(m_token);
        HttpRequest request = DirectRequest::request("PUT",
            DirectRequest::url(ApiConfig::dynamicBaseUrl(), QStringLiteral("/updateUserInfo")), headers, body,
            kUploadTimeoutMs);
        const HttpResponse response = co_await DirectRequest::send(QString::fromLatin1(kLogTag), std::move(request));
        // Only a photo the backend took is kept: a refused one is reported, not shown as the photo.
        if (response.statusCode != 200) {
            profileImageLog(QStringLiteral("The inline photo was refused: status %1").arg(response.statusCode));
            co_return profileImageFailed();
        }
        // setKeptHere returns the address the photo now has on this machine. uploadProfileImage
        // recognises its prefix and spares the file.
        const QString local = ProfilePhoto::instance().setKeptHere(userId, filePath);
        profileImageLog(QStringLiteral("Profile photo uploaded inline, kept on this machine"));
        co_return ProfileImageUploadResult { ProfileImageUploadResult::Outcome::uploaded, local, {} };
    } catch (const std::exception& error) {
        profileImageLog(QStringLiteral("Inline upload failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        profileImageLog(QStringLiteral("Inline upload failed"));
    }
    co_return profileImageFailed();
}

QCoro::Task<ProfileImageService::TargetAnswer> ProfileImageService::getPresignedUrl(QString userId)
{
    m_token = (co_await UserSession::instance().token()).value_or(QString());
    if (m_token.isEmpty()) {
        const std::optional<QString> refreshed = co_await tryRefreshToken();
        if (!refreshed)
            co_return TargetAnswer { std::nullopt, authenticationRequired(kNoTokenMessage) };
        m_token = *refreshed;
    }
    HttpResponse response
        = co_await DirectRequest::send(QString::fromLatin1(kLogTag), uploadUrlRequest(userId, m_token));
    // A 401 allows one refresh and one repeat. If the repeat is answered with 401 too, it falls
    // into the status check below and the photo goes inline instead of asking for a new sign-in.
    if (response.statusCode == 401) {
        const std::optional<QString> refreshed = co_await tryRefreshToken();
        if (!refreshed)
            co_return TargetAnswer { std::nullopt, authenticationRequired(kExpiredMessage) };
        m_token = *refreshed;
        response = co_await DirectRequest::send(QString::fromLatin1(kLogTag), uploadUrlRequest(userId, m_token));
    }
    if (response.statusCode != 200) {
        profileImageLog(QStringLiteral("No upload address: status %1").arg(response.statusCode));
        co_return TargetAnswer { std::nullopt, profileImageFailed() };
    }
    const Json body = DirectRequest::object(response);
    // Either pair of names is accepted, and each address is looked up on its own, so "upload_url"
    // may come together with "file_url".
    const UploadTarget target { firstText(body, "upload_url", "presigned_url"),
        firstText(body, "public_url", "file_url") };
    // The photo's bytes go nowhere but a secure address, and only such an address becomes the photo.
    if (!MediaUrl::usable(target.uploadUrl) || !MediaUrl::usable(target.publicUrl)) {
        profileImageLog(QStringLiteral("Refused an upload address that is missing or not secure"));
        co_return TargetAnswer { std::nullopt, profileImageFailed() };
    }
    // The empty failure still has the default outcome, failed, so callers must tell success by the
    // target being set and not by the outcome.
    co_return TargetAnswer { target, {} };
}

// Both parameters are references held across a suspension: the caller has to keep them alive until
// the task ends, as uploadFile does by awaiting it at once.
QCoro::Task<bool> ProfileImageService::putBytes(const UploadTarget& target, const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        profileImageLog(QStringLiteral("Cannot read the photo file"));
        co_return false;
    }
    const QByteArray bytes = file.readAll();
    // The session token is not sent to the storage; the content type is the only header set here.
    const HttpHeaders headers = { { "Content-Type", contentTypeFor(filePath).toUtf8() } };
    HttpRequest request { "PUT", QUrl(target.uploadUrl), headers, bytes, kUploadTimeoutMs };
    // The pre-signed address carries its signature in the query: it is never logged.
    const HttpResponse response = co_await HttpClient::send(std::move(request));
    if (response.statusCode != 200) {
        profileImageLog(QStringLiteral("The storage refused the photo: status %1").arg(response.statusCode));
        co_return false;
    }
    co_return true;
}

QCoro::Task<HttpResponse> ProfileImageService::sendProfilePicture(QString address)
{
    const Json body = { { "profile_picture", address } };
    // Callers set m_token beforehand; this method neither loads nor refreshes it.
    const HttpHeaders headers = m_token.isEmpty() ? HttpHeaders { { "Content-Type", "application/json" } }
                                                  : DirectRequest::jsonHeaders(m_token);
    const HttpRequest request = DirectRequest::request(
        "PUT", DirectRequest::url(ApiConfig::dynamicBaseUrl(), QStringLiteral("/updateUserInfo")), headers, body);
    co_return co_await DirectRequest::send(QString::fromLatin1(kLogTag), request);
}

QCoro::Task<bool> ProfileImageService::updateUserProfileImage(QString publicUrl)
{
    const HttpResponse response = co_await sendProfilePicture(publicUrl);
    if (!response.isSuccess()) {
        profileImageLog(QStringLiteral("The user record kept its photo: status %1").arg(response.statusCode));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ProfileImageService::deleteProfileImage()
{
    try {
        // The token is read anew because no upload need have run on this object. There is no
        // refresh here: a 401 is reported as false like any other refusal.
        m_token = (co_await UserSession::instance().token()).value_or(QString());
        const HttpResponse response = co_await sendProfilePicture(QString());
        if (response.statusCode != 200) {
            profileImageLog(QStringLiteral("The photo was not removed: status %1").arg(response.statusCode));
            co_return false;
        }
        // The stored address is emptied only after the backend's 200, so a refusal or an exception
        // leaves it in place.
        ProfilePhoto::instance().setAddress(QString());
        co_return true;
    } catch (const std::exception& error) {
        profileImageLog(QStringLiteral("Removal failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        profileImageLog(QStringLiteral("Removal failed"));
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> ProfileImageService::tryRefreshToken()
{
    // A refresh that raises becomes none, which getPresignedUrl turns into a request to sign in.
    // Let through, the exception would reach uploadFile and send the photo inline.
    try {
        co_return co_await AuthApi::refreshToken();
    } catch (const std::exception& error) {
        profileImageLog(QStringLiteral("Token refresh failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        profileImageLog(QStringLiteral("Token refresh failed"));
    }
    co_return std::nullopt;
}
