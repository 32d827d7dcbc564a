#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "app/widgets/network_image_loader.h"
#include "host/plugins/module_image_cache_database.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/png_response.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// A picture whose encoded bytes are found whole in the database's file: noise, which compresses
// poorly, small enough for one page of the file.
QImage noisePicture()
{
    QImage image(20, 20, QImage::Format_RGB32);
    quint32 state = 0x2545F491;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    }
    return image;
}

QByteArray databaseFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The pipeline with the host's image cache database registered, as in the app: a process of its
// own, since the pipeline picks its disk store when it is first used.
class TestNetworkImageDatabase : public QObject {
    Q_OBJECT

private:
    NetworkImageLoader& loader() { return NetworkImageLoader::instance(); }

    std::unique_ptr<TestEnvironment> m_environment;
    QTemporaryDir m_folder;
    QString m_databasePath;
    ModuleImageCacheDatabase* m_database = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_environment = std::make_unique<TestEnvironment>();
        m_databasePath = m_folder.filePath(QStringLiteral("image_cache.sqlite"));
        auto database = std::make_unique<ModuleImageCacheDatabase>(m_databasePath);
        QCOMPARE(database->size(), 0); // opens the file, through the module
        m_database = database.get();
        PluginRegistry::instance().registerPlugin(std::move(database), QStringLiteral("ImageCacheDatabasePlugin"));
    }
    void cleanupTestCase()
    {
        loader().clear();
        m_environment.reset();
    }

    // Signing out leaves no picture, and no address it came from, in the database's file: other
    // people's faces must not outlive the session on the disk.
    void signingOutEmptiesTheDatabase()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        const QByteArray png = pngBytes(noisePicture());
        server.on("GET", "/photos/{name}",
            FakeResponse::text(png, 200, "image/png").withHeader("Cache-Control", "max-age=3600"));
        const QString photo = server.url(QStringLiteral("/photos/maya.png"));
        const QByteArray path = QUrl(photo).path().toUtf8();

        QObject context;
        std::optional<QImage> arrived;
        loader().load(photo, &context, [&arrived](const QImage& picture) { arrived = picture; });
        QTRY_VERIFY(arrived.has_value());
        QVERIFY(!arrived->isNull());
        QVERIFY(WidgetTest::waitFor([this] { return m_database->size() > 0; }));
        QCOMPARE(m_database->size(), qint64(png.size()));
        QVERIFY(databaseFileBytes(m_databasePath).contains(png));

        TaskTest::waitForTask(UserSession::instance().signOut());

        QVERIFY(loader().cached(photo).isNull());
        QCOMPARE(m_database->size(), qint64(0));
        const QByteArray file = databaseFileBytes(m_databasePath);
        QVERIFY(!file.isEmpty());
        QVERIFY2(!file.contains(png.mid(png.size() / 2, 64)), "the picture's bytes are still in the file");
        QVERIFY2(!file.contains(path), "the picture's address is still in the file");

        // The next load asks the server again, and is kept again.
        server.clearRequests();
        arrived.reset();
        loader().load(photo, &context, [&arrived](const QImage& picture) { arrived = picture; });
        QTRY_VERIFY(arrived.has_value());
        QVERIFY(!arrived->isNull());
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(WidgetTest::waitFor([this] { return m_database->size() > 0; }));
    }
};

TALVIO_TEST_MAIN(TestNetworkImageDatabase)

#include "tst_network_image_database.moc"
