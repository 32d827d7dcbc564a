/*
 * Takes a call photo through three steps: uploadUrl opens a pending entry for a user and a room,
 * put fills it with the PNG, and save moves it to the room's list. The photo id ties the steps
 * together. The first and last steps need a signed-in user, while put goes by the id in the
 * address alone.
 */
#include "tools/fake-backend/photo_area.h"

#include "app/utils/wire_json.h"
#include "tools/fake-backend/fake_routes.h"

FAKE_BACKEND_AREA(PhotoArea);

void PhotoArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("POST", "/video/photo/upload-url",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return uploadUrl(r, who); }));
    server.on("PUT", "/video/photo/uploads/{photoId}", [this](const RecordedRequest& r) { return put(r); });
    server.on("POST", "/video/photo/save",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const Identity& who) { return save(r, who); }));
}

FakeResponse PhotoArea::uploadUrl(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QString roomId = FakeRoutes::text(body, "room_id");
    if (roomId.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("room_id is required"));
    if (FakeRoutes::text(body, "format") != QLatin1String("png"))
        return FakeRoutes::error(400, QStringLiteral("format must be png"));
    const QString photoId = FakeRoutes::newId("photo");
    // Entered before the address goes out, because put accepts only ids found here.
    m_pending.insert(photoId, Pending { who.userId, roomId, {}, false });
    const QString url
        = m_backend->baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/video/photo/uploads/") + photoId;
    return FakeResponse::json({ { "upload_url", url }, { "photo_id", photoId }, { "expires_in", 900 } });
}

FakeResponse PhotoArea::put(const RecordedRequest& request)
{
    const auto pending = m_pending.find(request.params.value(QStringLiteral("photoId")));
    if (pending == m_pending.end())
        return FakeRoutes::error(404, QStringLiteral("No such upload"));
    if (request.header("Content-Type") != QByteArray("image/png"))
        return FakeRoutes::error(400, QStringLiteral("Content-Type must be image/png"));
    // Only the four leading signature bytes are compared; the image is not decoded.
    if (!request.body.startsWith(QByteArray("\x89PNG", 4)))
        return FakeRoutes::error(400, QStringLiteral("The body is not a PNG"));
    // Until the photo is saved, another PUT to the same address replaces the bytes.
    pending->png = request.body;
    pending->received = true;
    return FakeResponse::empty(200);
}

FakeResponse PhotoArea::save(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    const QString photoId = FakeRoutes::text(body, "photo_id");
    const auto pending = m_pending.find(photoId);
    // An unknown id, another user's photo and an upload still without bytes all get the same
    // answer.
    if (pending == m_pending.end() || pending->userId != who.userId || !pending->received)
        return FakeRoutes::error(404, QStringLiteral("Photo not found"));
    if (FakeRoutes::text(body, "room_id") != pending->roomId)
        return FakeRoutes::error(400, QStringLiteral("room_id differs from the upload's"));
    m_rooms[pending->roomId].append(
        Photo { photoId, who.userId, FakeRoutes::text(body, "partner_user_id"), pending->png });
    // Erased only after the entry's room and bytes have been used, since erasing ends the
    // iterator. A second save of the same id then finds nothing and gets 404.
    m_pending.erase(pending);
    return FakeResponse::json({ { "success", true }, { "photo_id", photoId } });
}
