/*
 * Exercises the upload and removal of the profile photo from the request for an address to the
 * value left in the preferences. Most cases script the answers of the fixture's own test server;
 * two run against the fake backend, which keeps real user records. An upload asks for an address,
 * sends the bytes there with PUT and then names the photo on the user record; if the first two
 * steps fail, the bytes go inline to the same /updateUserInfo path. The cases judge it by the
 * returned result, the requests received and the stored address.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "app/services/profile/profile_image_service.h"
#include "app/utils/picked_image.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/profile_image_area.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Comparing the JSON as text lets QCOMPARE print both sides when they differ.
QString photoServiceJsonText(const Json& json)
{
    return QString::fromStdString(json.dump());
}

const QString kPhotoEmail = QStringLiteral("photo@talvio.app");
// The length is given explicitly: 4 escaped bytes and the 12 characters of " a tiny jpeg" make 16.
// The space after the last escape is needed, since the "a" would otherwise be read as one more hex
// digit of it.
const QByteArray kPhotoBytes = QByteArray("\xFF\xD8\xFF\xE0 a tiny jpeg", 16);

// Reads through the app's own Preferences under the service's key; nullopt means that no photo
// address is stored.
std::optional<QString> storedPhoto()
{
    return Preferences::instance().getString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey));
}

} // namespace

// Uploading the profile photo: the pre-signed address, the bytes, the user record and the stored
// address, and every way it can fail without pretending to succeed.
class TestProfileImageService : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes the same bytes whatever the name is, so the extension alone decides the content type
    // the service sends. The file is closed when the function returns, so the bytes are on disk
    // before an upload reads them.
    QString photoFile(const QString& name = QStringLiteral("me.JPG"))
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(kPhotoBytes);
        return path;
    }

    // The service is a local object and has to outlive its task, which is why the wait happens
    // here. Each call uses a new one, so anything that lasts from one upload to the next was
    // stored outside it.
    ProfileImageUploadResult upload(const QString& path, const QString& userId = QStringLiteral("u-1"))
    {
        ProfileImageService service;
        return TaskTest::waitForTask(service.uploadProfileImage(path, userId));
    }

    void signInOnTestServer(const QString& token = FakeAuthClient::idTokenExpiringIn(3600))
    {
        m_f->auth->signIn(token);
    }

    // An upload address answer of the plain test server pointing at itself.
    FakeResponse target(const char* uploadKey = "upload_url", const char* publicKey = "public_url")
    {
        // The trailing slash is removed because the paths appended below begin with one. Both
        // addresses lead back to this server, so the PUT can be answered and counted under /put/1.
        const QString base = m_f->server.baseUrl().toString(QUrl::StripTrailingSlash);
        return FakeResponse::json(
            { { uploadKey, base + "/put/1?X-Amz-Signature=abc" }, { publicKey, base + "/photo/1.jpg" } });
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    // The fixture with its server goes first, while the photo files still exist.
    void cleanup()
    {
        m_f.reset();
        m_dir.reset();
    }

    // Against the fake backend: the photo arrives, the user record names it and it is stored.
    void uploadsThroughThePresignedAddress()
    {
        FakeBackend backend;
        backend.listen();
        // Points the app at the fake backend in place of the fixture's server, so the requests are
        // read from backend.server() below.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString userId = backend.area<CognitoArea>().addAccount(kPhotoEmail, QStringLiteral("Secret123!"));
        m_f->auth->signIn(backend.area<CognitoArea>().signInIdToken(kPhotoEmail));
        // A reference into the backend's own record, taken before the upload, so the change the
        // upload makes shows through it afterwards.
        Json& profile = backend.area<AccountArea>().profileOf(userId, kPhotoEmail);

        const ProfileImageUploadResult result = upload(photoFile(QStringLiteral("me.png")), userId);

        QVERIFY(result.isUploaded());
        QVERIFY(result.address.startsWith(backend.baseUrl().toString(QUrl::StripTrailingSlash) + "/profile-images/"));
        QCOMPARE(storedPhoto(), result.address);
        QCOMPARE(backend.area<ProfileImageArea>().receivedCount(), 1);
        QCOMPARE(profile.value("avatar_url", std::string()), result.address.toStdString());
        const RecordedRequest asked = backend.server().requestsTo("/getProfileImageUploadUrl").constFirst();
        // The address is asked for as image/jpeg even though the file is me.png; the type taken
        // from the extension appears only on the PUT itself.
        QCOMPARE(photoServiceJsonText(asked.json()),
            photoServiceJsonText(Json({ { "user_id", userId }, { "content_type", "image/jpeg" } })));
        // The fake backend serves the photo under the same path it was uploaded to, so the path of
        // the public address also finds the PUT.
        const QList<RecordedRequest> puts = backend.server().requestsTo(QUrl(result.address).path(), "PUT");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.constFirst().header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(puts.constFirst().body, kPhotoBytes);
        // The pre-signed address carries its permission in its query, so the user's token must not
        // be sent along to the storage.
        QVERIFY(!puts.constFirst().hasHeader("Authorization"));
        QCOMPARE(photoServiceJsonText(backend.server().requestsTo("/updateUserInfo").constFirst().json()),
            photoServiceJsonText(Json({ { "profile_picture", result.address } })));
    }

    void namesFromTheOtherKeys()
    {
        signInOnTestServer();
        // The answer may name its two addresses presigned_url and file_url instead of upload_url
        // and public_url; the upload then runs just the same.
        m_f->server.on("POST", "/getProfileImageUploadUrl", target("presigned_url", "file_url"));
        m_f->server.on("PUT", "/put/1", FakeResponse::text({}, 200));
        m_f->server.on("PUT", "/updateUserInfo", FakeResponse::json({ { "success", true } }));
        const ProfileImageUploadResult result = upload(photoFile());
        QVERIFY(result.isUploaded());
        QCOMPARE(result.address, m_f->server.baseUrl().toString(QUrl::StripTrailingSlash) + "/photo/1.jpg");
        // The default file is me.JPG, so this also shows that the extension is matched without
        // regard to case.
        QCOMPARE(m_f->server.requestsTo("/put/1").constFirst().header("Content-Type"), QByteArray("image/jpeg"));
    }

    // Without a usable upload address, with the bytes refused by the storage, or with an error on
    // the way, the photo goes inline (PUT updateUserInfo with user_id and the bytes in Base64).
    // Taken (200), it becomes the photo, kept on this machine: "local://profile_" + the user id +
    // ".jpg", its file's path beside it, and the caller is told it succeeded. Refused, or when the
    // backend will not name the uploaded photo on the user record, the upload fails and nothing
    // is stored.
    void whenTheDirectUploadFails_data()
    {
        QTest::addColumn<int>("addressStatus");
        // Empty stands for the test server's own address and "none" for an answer that holds no
        // address; any other text is handed out as the upload address. It matters only when
        // addressStatus is 200.
        QTest::addColumn<QString>("uploadAddress");
        // A status of -1 makes the server drop the connection without an answer, instead of
        // replying with an error.
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<int>("recordStatus");
        QTest::addColumn<int>("inlineStatus");
        QTest::addColumn<int>("puts");
        QTest::addColumn<bool>("inlineSent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no upload address: inline, kept here")
            << 500 << QString() << 200 << 200 << 200 << 0 << true << true;
        QTest::newRow("an answer without addresses: inline, kept here")
            << 200 << QStringLiteral("none") << 200 << 200 << 200 << 0 << true << true;
        QTest::newRow("an address that is not https: inline, kept here")
            << 200 << QStringLiteral("http://uploads.example.com/p?sig=1") << 200 << 200 << 200 << 0 << true << true;
        QTest::newRow("the storage refuses the bytes: inline, kept here")
            << 200 << QString() << 403 << 200 << 200 << 1 << true << true;
        QTest::newRow("an error on the way: inline, kept here")
            << 200 << QString() << -1 << 200 << 200 << 1 << true << true;
        QTest::newRow("the inline upload refused too: failed")
            << 500 << QString() << 200 << 200 << 500 << 0 << true << false;
        // Here the bytes did arrive, and it is the user record that refuses them. This failure
        // does not lead to an inline upload, so inlineSent is false although inlineStatus would
        // have allowed it.
        QTest::newRow("the user record keeps its photo: failed")
            << 200 << QString() << 200 << 500 << 200 << 1 << false << false;
    }
    void whenTheDirectUploadFails()
    {
        QFETCH(int, addressStatus);
        QFETCH(QString, uploadAddress);
        QFETCH(int, putStatus);
        QFETCH(int, recordStatus);
        QFETCH(int, inlineStatus);
        QFETCH(int, puts);
        QFETCH(bool, inlineSent);
        QFETCH(bool, kept);
        signInOnTestServer();
        // An earlier address is stored first, so that a failed upload can be seen to leave it in
        // place and not merely to store nothing.
        Preferences::instance().setString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey), "https://old");
        if (addressStatus != 200)
            m_f->server.on(
                "POST", "/getProfileImageUploadUrl", FakeResponse::json({ { "error", "no" } }, addressStatus));
        else if (uploadAddress == QLatin1String("none"))
            m_f->server.on("POST", "/getProfileImageUploadUrl", FakeResponse::json({ { "expires_in", 900 } }));
        else if (!uploadAddress.isEmpty())
            m_f->server.on("POST", "/getProfileImageUploadUrl",
                FakeResponse::json(
                    { { "upload_url", uploadAddress }, { "public_url", "https://cdn.example.com/p.jpg" } }));
        else
            m_f->server.on("POST", "/getProfileImageUploadUrl", target());
        m_f->server.on("PUT", "/put/1", putStatus < 0 ? FakeResponse::drop() : FakeResponse::text({}, putStatus));
        // The record update and the inline upload both arrive as PUT on this path, and only the
        // Base64 field tells them apart. In the row where the inline upload is refused too, that
        // field selects inlineStatus, so the answer is a 500 with success false.
        m_f->server.on("PUT", "/updateUserInfo", [&](const RecordedRequest& request) {
            const int status = request.json().contains("profile_picture_base64") ? inlineStatus : recordStatus;
            return FakeResponse::json({ { "success", status == 200 } }, status);
        });
        const QString path = photoFile();

        const ProfileImageUploadResult result = upload(path);

        // A PUT cut off before its answer may be sent once more by the network layer.
        if (putStatus < 0)
            QVERIFY(m_f->server.requestsTo("/put/1").size() >= puts);
        else
            QCOMPARE(m_f->server.requestsTo("/put/1").size(), puts);
        // Record updates come to the same path, so they are filtered out before the inline uploads
        // are counted.
        QList<RecordedRequest> inlineUploads;
        for (const RecordedRequest& request : m_f->server.requestsTo("/updateUserInfo", "PUT")) {
            if (request.json().contains("profile_picture_base64"))
                inlineUploads << request;
        }
        QCOMPARE(inlineUploads.size(), inlineSent ? 1 : 0);
        if (inlineSent) {
            // The whole body is compared, so an additional field would fail the case just as a
            // missing one would.
            const Json body
                = { { "user_id", "u-1" }, { "profile_picture_base64", QString::fromLatin1(kPhotoBytes.toBase64()) } };
            QCOMPARE(photoServiceJsonText(inlineUploads.constFirst().json()), photoServiceJsonText(body));
            QVERIFY(inlineUploads.constFirst().header("Authorization").startsWith("Bearer "));
            QVERIFY(inlineUploads.constFirst().header("Content-Type").startsWith("application/json"));
        }
        if (kept) {
            QCOMPARE(result.outcome, ProfileImageUploadResult::Outcome::uploaded);
            QCOMPARE(result.address, QStringLiteral("local://profile_u-1.jpg"));
            QCOMPARE(storedPhoto(), result.address);
            // The stored path is that of the uploaded file itself, not of a copy made by the
            // service.
            QCOMPARE(Preferences::instance().getString(QStringLiteral("profile_image_local_path")),
                std::optional<QString>(path));
        } else {
            QCOMPARE(result.outcome, ProfileImageUploadResult::Outcome::failed);
            QVERIFY(result.address.isEmpty());
            QCOMPARE(storedPhoto(), QStringLiteral("https://old"));
            QVERIFY(!Preferences::instance().getString(QStringLiteral("profile_image_local_path")));
        }
    }

    // The fake backend's switch refuses upload addresses: the photo goes inline, the backend
    // stores it as the user's photo, and the app keeps it here.
    void theFakeBackendsRefusalLeadsInline()
    {
        FakeBackend backend;
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString userId = backend.area<CognitoArea>().addAccount(kPhotoEmail, QStringLiteral("Secret123!"));
        m_f->auth->signIn(backend.area<CognitoArea>().signInIdToken(kPhotoEmail));
        Json& profile = backend.area<AccountArea>().profileOf(userId, kPhotoEmail);
        // Has to be set before the upload, whose first request is the one to be refused.
        backend.area<ProfileImageArea>().refuseUploadUrls(60'000);

        const ProfileImageUploadResult result = upload(photoFile(QStringLiteral("me.png")), userId);

        QVERIFY(result.isUploaded());
        QCOMPARE(result.address, "local://profile_" + userId + ".jpg");
        QCOMPARE(backend.server().requestsTo("/getProfileImageUploadUrl").size(), 1);
        // The one photo received came in through the inline upload, since no upload address was
        // given out.
        QCOMPARE(backend.area<ProfileImageArea>().receivedCount(), 1);
        const QString avatar = QString::fromStdString(profile.value("avatar_url", std::string()));
        QVERIFY2(avatar.startsWith(backend.baseUrl().toString(QUrl::StripTrailingSlash)), qPrintable(avatar));
        // The backend turns the Base64 text into a photo with an address; the field itself must
        // not end up in the user's record.
        QVERIFY(!profile.contains("profile_picture_base64"));
        // The override is not tied to the backend object, which is destroyed at the end of this
        // case, so it is cleared here.
        EnvConfig::setApiBaseUrlOverride({});
    }

    // The picker's copy of a photo is made in the user's own photo cache, open to the user alone,
    // and the upload deletes it, unless it is the photo now kept here; a file the user picked is
    // never touched. A photo kept here replaces the one kept before, whose file goes.
    void preparedPhotosArePrivateAndGoAfterTheUpload_data()
    {
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<int>("inlineStatus");
        // The three rows give the three fates of the prepared copy: deleted after a direct upload,
        // kept after an inline one, and deleted when both ways are refused.
        QTest::newRow("uploaded") << 200 << 200;
        QTest::newRow("refused, kept here") << 403 << 200;
        QTest::newRow("refused everywhere") << 403 << 500;
    }
    void preparedPhotosArePrivateAndGoAfterTheUpload()
    {
        QFETCH(int, putStatus);
        QFETCH(int, inlineStatus);
        auto paths = std::make_unique<TemporaryPathProvider>();
        // Read before the provider is moved into the registry, because the pointer is empty
        // afterwards. The registration in turn has to come before jpegCopy, which writes below
        // this directory.
        const QString cache = paths->applicationCacheDirectory();
        PluginRegistry::instance().registerPlugin(std::move(paths));
        signInOnTestServer();
        m_f->server.on("POST", "/getProfileImageUploadUrl", target());
        m_f->server.on("PUT", "/put/1", FakeResponse::text({}, putStatus));
        m_f->server.on("PUT", "/updateUserInfo", [&](const RecordedRequest& request) {
            // Updates that only name the photo are accepted in every row, so the outcome depends
            // on the PUT and the inline upload alone.
            const int status = request.json().contains("profile_picture_base64") ? inlineStatus : 200;
            return FakeResponse::json({ { "success", status == 200 } }, status);
        });
        // A real picture is needed here, because jpegCopy has to decode and scale it; the bytes of
        // photoFile would not do.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString picked = m_dir->filePath(QStringLiteral("picked.png"));
        QVERIFY(picture.save(picked));

        const std::optional<QString> prepared = TaskTest::waitForTask(
            PickedImage::jpegCopy(picked, { .maxWidth = 20, .maxHeight = 20, .imageQuality = 80 }));
        QVERIFY(prepared);
        const QFileInfo file(*prepared);
        QCOMPARE(file.absolutePath(), cache + QStringLiteral("/user-data/photos"));
        // The mask 0x0077 covers the read, write and execute bits of the group and of others, so
        // an empty result means that only the owner has access. The directory and the file are
        // checked separately.
        QCOMPARE(QFileInfo(file.absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions());
        // The 40 by 30 picture has to fit into 20 by 20 with its proportions kept: the width sets
        // the factor 0.5, which gives 20 by 15.
        QCOMPARE(QImage(*prepared).size(), QSize(20, 15));

        // Either way counts as uploaded, but only the inline one keeps the photo on this machine.
        // With 403 and 200 both values are true; with 403 and 500 both are false, and the copy has
        // to go although nothing was uploaded.
        const bool uploaded = putStatus == 200 || inlineStatus == 200;
        const bool keptHere = putStatus != 200 && inlineStatus == 200;
        QCOMPARE(upload(*prepared).isUploaded(), uploaded);
        QCOMPARE(QFile::exists(*prepared), keptHere);
        if (keptHere) {
            // The next photo kept here takes the place of this one, whose file goes.
            const std::optional<QString> next = TaskTest::waitForTask(
                PickedImage::jpegCopy(picked, { .maxWidth = 20, .maxHeight = 20, .imageQuality = 80 }));
            // The second copy must have a path of its own. If it overwrote the first, the checks
            // below could not tell the kept file from the replaced one.
            QVERIFY(next && *next != *prepared);
            QVERIFY(upload(*next).isUploaded());
            QVERIFY(QFile::exists(*next));
            QVERIFY(!QFile::exists(*prepared));
        }
        // The picked file lies outside the photo cache. It goes through the same outcome as the
        // copy and must still exist afterwards, also in the row where it becomes the photo kept
        // here.
        QCOMPARE(upload(picked).isUploaded(), uploaded);
        QVERIFY(QFile::exists(picked));
    }

    void refusedTokenIsRefreshedOnce()
    {
        // The different lifetimes make the two tokens differ, so the Authorization headers below
        // show which one each request carried.
        const QString first = FakeAuthClient::idTokenExpiringIn(3600);
        const QString second = FakeAuthClient::idTokenExpiringIn(7200);
        signInOnTestServer(first);
        int asked = 0;
        m_f->server.on("POST", "/getProfileImageUploadUrl", [&](const RecordedRequest&) {
            if (++asked == 1) {
                // The new token is put in place while the first request is being answered, so the
                // service finds it when it reacts to the 401. Signing in earlier would send the
                // second token at once, and the retry would never be seen.
                m_f->auth->signIn(second);
                return FakeResponse::json({ { "error", "expired" } }, 401);
            }
            return target();
        });
        m_f->server.on("PUT", "/put/1", FakeResponse::text({}, 200));
        m_f->server.on("PUT", "/updateUserInfo", FakeResponse::json({ { "success", true } }));
        QVERIFY(upload(photoFile()).isUploaded());
        const QList<RecordedRequest> requests = m_f->server.requestsTo("/getProfileImageUploadUrl");
        // One refused request and one repeat, and the repeat carries the new token. The bytes and
        // the record update follow only after that.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).header("Authorization"), "Bearer " + first.toUtf8());
        QCOMPARE(requests.at(1).header("Authorization"), "Bearer " + second.toUtf8());
    }

    void withoutASessionTheUserMustSignIn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token") << false << "Please log in to upload a profile photo";
        // The two rows differ in the message as well: one user never signed in, the other had a
        // session that ended during the upload.
        QTest::newRow("refused and not refreshed") << true << "Session expired. Please log in again.";
    }
    void withoutASessionTheUserMustSignIn()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        if (signedIn) {
            signInOnTestServer();
            m_f->server.on("POST", "/getProfileImageUploadUrl", [&](const RecordedRequest&) {
                // Signing out while the 401 is being answered leaves the service without a token
                // to repeat the request with.
                m_f->auth->signOutLocally();
                return FakeResponse::json({ { "error", "expired" } }, 401);
            });
        }
        const ProfileImageUploadResult result = upload(photoFile());
        // This outcome is separate from failed, so a caller can tell a missing session from an
        // upload that went wrong.
        QCOMPARE(result.outcome, ProfileImageUploadResult::Outcome::authenticationRequired);
        QCOMPARE(result.message, message);
        QCOMPARE(storedPhoto(), std::nullopt);
    }

    void removal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("removed");
        // The text expected in the preferences after the call; when the backend refuses, the
        // earlier address has to survive.
        QTest::addColumn<QString>("stored");
        QTest::newRow("removed") << 200 << true << "";
        QTest::newRow("refused") << 500 << false << "https://cdn.talvio.app/me.jpg";
    }
    void removal()
    {
        QFETCH(int, status);
        signInOnTestServer();
        Preferences::instance().setString(QString::fromLatin1(ProfileImageService::kProfileImageUrlKey),
            QStringLiteral("https://cdn.talvio.app/me.jpg"));
        m_f->server.on("PUT", "/updateUserInfo", FakeResponse::json({ { "success", status == 200 } }, status));
        ProfileImageService service;
        // QTEST compares the value with the named column of the current row, so neither column
        // needs a QFETCH.
        QTEST(TaskTest::waitForTask(service.deleteProfileImage()), "removed");
        // A missing key would read as "absent", which keeps it apart from a key that is present
        // with whatever text it holds.
        QTEST(storedPhoto().value_or(QStringLiteral("absent")), "stored");
        const RecordedRequest sent = m_f->server.requestsTo("/updateUserInfo", "PUT").constFirst();
        // Removal uses the same field as naming a new photo, and nothing else is sent with it.
        QCOMPARE(photoServiceJsonText(sent.json()), photoServiceJsonText(Json({ { "profile_picture", "" } })));
        QVERIFY(sent.header("Authorization").startsWith("Bearer "));
    }

    void contentTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("jpg") << "/tmp/a.jpg"
                             << "image/jpeg";
        QTest::newRow("jpeg") << "/tmp/a.jpeg"
                              << "image/jpeg";
        // The extension is compared without regard to case.
        QTest::newRow("PNG in capitals") << "/tmp/a.PNG"
                                         << "image/png";
        QTest::newRow("gif") << "/tmp/a.gif"
                             << "image/gif";
        QTest::newRow("webp") << "/tmp/a.webp"
                              << "image/webp";
        // An extension the service does not list is sent as image/jpeg, and so is a path without
        // any dot, as in the next row.
        QTest::newRow("heic") << "/tmp/a.heic"
                              << "image/jpeg";
        QTest::newRow("no dot") << "photo"
                                << "image/jpeg";
    }
    void contentTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        // Only the text of the path is looked at, so none of these files has to exist.
        QCOMPARE(ProfileImageService::contentTypeFor(path), type);
    }
};

TALVIO_TEST_MAIN(TestProfileImageService)
#include "tst_profile_image_service.moc"
