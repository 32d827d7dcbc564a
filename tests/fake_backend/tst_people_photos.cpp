/*
 * Checks that the fake backend's made-up people have pictures and that the app's services and
 * image loader use them. Each test starts its own backend inside an ApiTestFixture. The first asks
 * for pictures by full address, the second points the app at the backend and follows the addresses
 * through friends, search, conversations and a clip request, and the third loads one picture at
 * two sizes and counts the requests that reached the server.
 */
#include "app/api/http_client.h"
#include "app/config/env_config.h"
#include "app/models/dm_content.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/user_api_service.h"
#include "app/widgets/network_image_loader.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/people_photo_area.h"

#include <QImage>
#include <QTest>

#include <optional>

namespace {

// Sends a bare GET without headers, so a 200 also shows that the address needs no sign-in. The
// status is left to the caller, since some tests expect a 404.
HttpResponse photosGet(const QString& address)
{
    return TaskTest::waitForTask(HttpClient::send(HttpRequest { "GET", QUrl(address), {}, std::nullopt, 5000 }));
}

} // namespace

class TestPeoplePhotos : public QObject {
    Q_OBJECT

private slots:
    void everyMadeUpPersonHasAPhotoOfTheirOwn()
    {
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        const QString base = backend.baseUrl().toString(QUrl::StripTrailingSlash);
        QList<QImage> seen;
        for (const char* id : { "partner-maya", "partner-jonah", "partner-priya", "partner-lena", "partner-theo" }) {
            const QString address = PeoplePhotoArea::photoUrl(backend, QLatin1String(id));
            QCOMPARE(address, base + "/media/partners/" + id + ".png");
            const HttpResponse answer = photosGet(address);
            QCOMPARE(answer.statusCode, 200);
            const QImage photo = QImage::fromData(answer.body, "PNG");
            QCOMPARE(photo.size(), QSize(PeoplePhotoArea::kWidth, PeoplePhotoArea::kHeight));
            // Each photo is compared with those before it, ten comparisons for the five people.
            // QImage compares pixels, so two files with different bytes but the same picture would
            // still fail.
            for (const QImage& other : std::as_const(seen))
                QVERIFY2(photo != other, id);
            seen << photo;
            // The same person looks the same on every request.
            QCOMPARE(photosGet(address).body, answer.body);
        }
        // An id outside the made-up people gets an empty address, and the route agrees: that id is
        // not found, and neither is Maya's with .jpg in place of .png.
        QCOMPARE(PeoplePhotoArea::photoUrl(backend, QStringLiteral("user-123")), QString());
        QCOMPARE(photosGet(base + "/media/partners/user-123.png").statusCode, 404);
        QCOMPARE(photosGet(base + "/media/partners/partner-maya.jpg").statusCode, 404);
    }

    // Maya's photo is named wherever she appears, and her clip request shows its clip.
    void theListsNameThePhotos()
    {
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        const QString maya = QString::fromLatin1(DmArea::kSeedPartner);
        const QString photo = PeoplePhotoArea::photoUrl(backend, maya);

        const FriendsListResponse friends
            = *TaskTest::waitForTask(FriendRequestService::instance().getFriends(token)).data();
        QCOMPARE(friends.friends.first().avatarUrl, photo);
        // The friends screen's search reads a found user's photo as profile_picture.
        const Json found = *TaskTest::waitForTask(UserApiService().searchByHandle("may", token)).data();
        QCOMPARE(found["results"].size(), 1u);
        QCOMPARE(found["results"][0].value("profile_picture", std::string()), photo.toStdString());
        const GetChannelsResponse channels = *TaskTest::waitForTask(DMService::instance().getChannels(token)).data();
        QCOMPARE(channels.channels.size(), 1);
        QCOMPARE(channels.channels.first().participants.first().avatarUrl, photo);

        const QList<DMMessage> messages
            = TaskTest::waitForTask(DMService::instance().getMessages(channels.channels.first().channelId, token))
                  .data()
                  ->messages;
        // Messages come newest first and the clip request is the latest of Maya's opening
        // messages, so first() is the one to read.
        const DMClipRequest request = *DMClipRequest::read(messages.first().content);
        QVERIFY(request.thumbnailUrl.endsWith("/media/clips/" + request.clipId + "/thumbnail.jpg"));
        QCOMPARE(photosGet(request.thumbnailUrl).statusCode, 200);
    }

    // A face shown at one size and then at another is downloaded once: the second comes from the
    // disk cache, as a storage service's pictures do.
    void aPhotoIsDownloadedOnceForEverySize()
    {
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        NetworkImageLoader& loader = NetworkImageLoader::instance();
        // The loader is shared by the whole process, so it is emptied before the first load and
        // again at the end; a picture it already held could keep the request from being made.
        loader.clear();
        const QString maya = QString::fromLatin1(DmArea::kSeedPartner);
        QObject context;
        // The second size is the larger one, so the first result can't simply be shrunk for it. A
        // radius of half the side, 20 and then 28, makes the picture round.
        for (const int side : { 40, 56 }) {
            std::optional<QImage> arrived;
            loader.load(
                PeoplePhotoArea::photoUrl(backend, maya), &context,
                [&arrived](const QImage& picture) { arrived = picture; },
                ImageFit { .size = QSize(side, side), .ratio = 1.0, .radius = side / 2.0 });
            // The callback writes into this round's arrived, so the picture has to come before the
            // round ends.
            QTRY_VERIFY(arrived.has_value());
            QCOMPARE(arrived->size(), QSize(side, side));
        }
        QCOMPARE(backend.server().requestsTo(PeoplePhotoArea::photoPath(maya)).size(), 1);
        loader.clear();
    }
};

TALVIO_TEST_MAIN(TestPeoplePhotos)

#include "tst_people_photos.moc"
