/*
 * Keeps profile photos in memory, each under an id that serves for both upload and download.
 * uploadUrl enters an empty record and hands out its address, put fills the record, and get serves
 * it once it has been received. storeInline skips the first two steps and enters a finished
 * record. install must run before an address is built, because photoUrl reads the backend it
 * stores.
 */
#include "tools/fake-backend/profile_image_area.h"

#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"
#include "tools/fake-backend/fake_routes.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

FAKE_BACKEND_AREA(ProfileImageArea);

void ProfileImageArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    backend.server().on("POST", "/getProfileImageUploadUrl",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const CognitoArea::Identity& who) { return uploadUrl(r, who); }));
    backend.server().on("PUT", "/profile-images/{imageId}", [this](const RecordedRequest& r) { return put(r); });
    backend.server().on("GET", "/profile-images/{imageId}", [this](const RecordedRequest& r) { return get(r); });
    // The server listens on the loopback address only: this is for the developer's own curl.
    backend.server().on("POST", "/dev/profile/refuse-upload-url", [this](const RecordedRequest& r) {
        // Text that is not a number converts to 0, which ends a refusal already running.
        const qint64 ms = r.queryValue(QStringLiteral("seconds")).toLongLong() * 1000;
        refuseUploadUrls(ms);
        return FakeResponse::json({ { "refusing_ms", ms } });
    });
}

void ProfileImageArea::refuseUploadUrls(qint64 ms)
{
    qInfo().noquote() << QStringLiteral("[photos] upload addresses refused for %1 ms").arg(ms);
    // Each call replaces the earlier deadline, even with a nearer one; zero or less ends the
    // refusal now. The monotonic clock keeps changes of the wall clock out of it. Called at 10000
    // with 5000, it refuses up to 14999 and serves again at 15000.
    m_refusingUntilMs = Clock::instance().monotonicMs() + std::max<qint64>(ms, 0);
}

QString ProfileImageArea::photoUrl(const QString& id) const
{
    return m_backend->baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/profile-images/") + id;
}

QString ProfileImageArea::storeInline(const QString& userId, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is read from the content, as no type comes with inline bytes. Unrecognised
    // content is labelled image/jpeg.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    const QString id = FakeRoutes::newId("photo");
    m_photos[id] = Photo { userId, bytes, "image/" + (format.isEmpty() ? QByteArray("jpeg") : format), true };
    return photoUrl(id);
}

int ProfileImageArea::receivedCount() const
{
    int count = 0;
    // Records whose address was handed out but never used are left out, and a photo sent twice to
    // one address counts once.
    for (const auto& [id, photo] : m_photos)
        count += photo.received ? 1 : 0;
    return count;
}

FakeResponse ProfileImageArea::uploadUrl(const RecordedRequest& request, const CognitoArea::Identity& who)
{
    const FakeRoutes::Json body = request.json();
    const QString named = FakeRoutes::text(body, "user_id");
    // Naming a user is optional; only a name other than the signed-in user's is refused.
    if (!named.isEmpty() && named != who.userId)
        return FakeRoutes::error(403, QStringLiteral("You can only upload your own photo"));
    if (!FakeRoutes::text(body, "content_type").startsWith(QLatin1String("image/")))
        return FakeRoutes::error(400, QStringLiteral("content_type must be image/*"));
    // Tested after the request itself, so a faulty request gets its 403 or 400 even during a
    // refusal. Uploads to addresses already handed out go on working.
    if (Clock::instance().monotonicMs() < m_refusingUntilMs)
        return FakeRoutes::error(503, QStringLiteral("Photo uploads are unavailable"));
    const QString id = FakeRoutes::newId("photo");
    // put accepts known ids only, so the record must exist before its address is sent.
    m_photos[id] = Photo { who.userId, {}, {}, false };
    const QString url = photoUrl(id);
    return FakeResponse::json({ { "upload_url", url }, { "public_url", url }, { "expires_in", 900 } });
}

FakeResponse ProfileImageArea::put(const RecordedRequest& request)
{
    const auto photo = m_photos.find(request.params.value(QStringLiteral("imageId")));
    if (photo == m_photos.end())
        return FakeRoutes::error(404, QStringLiteral("No such upload"));
    const QByteArray contentType = request.header("Content-Type");
    if (!contentType.startsWith("image/"))
        return FakeRoutes::error(415, QStringLiteral("Content-Type must be image/*"));
    if (request.body.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("Empty photo"));
    photo->second.bytes = request.body;
    // Kept as sent, because get gives the same type back with the bytes.
    photo->second.contentType = contentType;
    photo->second.received = true;
    return FakeResponse::text(QByteArray(), 200, "text/plain");
}

FakeResponse ProfileImageArea::get(const RecordedRequest& request) const
{
    const auto photo = m_photos.find(request.params.value(QStringLiteral("imageId")));
    // An address still waiting for its photo answers like an unknown one.
    if (photo == m_photos.end() || !photo->second.received)
        return FakeRoutes::error(404, QStringLiteral("No such photo"));
    return FakeResponse::text(photo->second.bytes, 200, photo->second.contentType);
}
