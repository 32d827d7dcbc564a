#include "tests/gallery/gallery_photos.h"

#include "tests/support/fake_http_server.h"
#include "tools/fake-backend/people_photo_area.h"

#include <QBuffer>
#include <QPainter>

namespace {

FakeHttpServer& galleryPhotoServer()
{
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        s->on("GET", "/people/{file}", [](const RecordedRequest& request) {
            return PeoplePhotoArea::portrait(request.params.value(QStringLiteral("file")).chopped(4));
        });
        s->on("GET", "/clips/thumbnail.jpg", [](const RecordedRequest&) {
            const int w = PeoplePhotoArea::kWidth;
            QImage call(2 * w, PeoplePhotoArea::kHeight, QImage::Format_RGB32);
            QPainter painter(&call);
            painter.drawImage(0, 0, PeoplePhotoArea::drawPortrait(QStringLiteral("partner-maya")));
            painter.drawImage(w, 0, PeoplePhotoArea::drawPortrait(QStringLiteral("partner-jonah")));
            painter.end();
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            call.save(&buffer, "JPEG", 85);
            return FakeResponse::text(jpeg, 200, "image/jpeg");
        });
        return s;
    }();
    return *server;
}

} // namespace

QString galleryPhoto(const QString& userId)
{
    return galleryPhotoServer().url(QStringLiteral("/people/%1.png").arg(userId));
}

QString galleryClipThumbnail()
{
    return galleryPhotoServer().url(QStringLiteral("/clips/thumbnail.jpg"));
}
