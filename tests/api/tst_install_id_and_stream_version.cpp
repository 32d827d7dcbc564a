/*
 * Checks what the app keeps in its preferences file between runs: the install id handed out by
 * DeviceFingerprintService and the stream version held by ApiEndpointManager. Both services are
 * single instances shared by the whole process, so init() deletes the file and calls restart()
 * before each test to reset them. A test then acts through the services, drops what they hold in
 * memory with another restart(), and reads the outcome through the services or a second store
 * opened on the same file. The last test covers endpoint paths and the base URL.
 */
#include "app/api/api_base_service.h"
#include "app/api/api_config.h"
#include "app/api/api_endpoint_manager.h"
#include "app/api/endpoints.h"
#include "app/config/env_config.h"
#include "app/core/device/device_fingerprint_service.h"
#include "app/platform/plugin_registry.h"
#include "host/plugins/json_file_key_value_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// A new JsonFileKeyValueStore over the same file, with fresh single instances, stands for a
// restart of the app.
class TestInstallIdAndStreamVersion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestEnvironment> m_env;

    // The directory belongs to the test object and outlives every restart, so each store opened on
    // this path sees the same file.
    QString path() const { return m_dir.filePath("preferences.json"); }
    // A fresh process: the store read again from its file, and nothing held in memory.
    void restart()
    {
        PluginRegistry::instance().registerPlugin(std::make_unique<JsonFileKeyValueStore>(path()));
        DeviceFingerprintService::instance() = DeviceFingerprintService();
        ApiEndpointManager::instance() = ApiEndpointManager();
        // This copy is held apart from the service instance. Left in place, it would let the
        // comparison after a restart pass on the old value.
        ApiBaseService::deviceId.reset();
    }

private slots:
    void init()
    {
        // The file must go before restart() opens a store on it, or values from the previous test
        // would be read back.
        QFile::remove(path());
        m_env = std::make_unique<TestEnvironment>();
        restart();
    }
    void cleanup() { m_env.reset(); }

    void theInstallIdIsMadeOnceAndKept()
    {
        TaskTest::waitForTask(ApiBaseService::initDeviceFingerprint());
        const std::optional<QString> id = ApiBaseService::deviceId;
        QVERIFY(id);
        // The third group must start with 4 and the fourth with 8, 9, a or b, as in a version 4
        // UUID. Upper case letters or surrounding braces fail the match.
        static const QRegularExpression uuid4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY(uuid4.isValid());
        QVERIFY2(uuid4.match(*id).hasMatch(), qPrintable(*id));
        QCOMPARE(TaskTest::waitForTask(DeviceFingerprintService::instance().getDeviceId()), id);

        restart();
        // Read before the second initDeviceFingerprint() call, so the value can only come from the
        // first run.
        QCOMPARE(JsonFileKeyValueStore(path()).value("talvio_device_fingerprint"), PrefValue(*id));
        TaskTest::waitForTask(ApiBaseService::initDeviceFingerprint());
        QCOMPARE(ApiBaseService::deviceId, id);
    }

    // A stored empty id is replaced; a stored id of another kind cannot be read, and none is made.
    void unusableStoredIds()
    {
        {
            JsonFileKeyValueStore store(path());
            store.setValue("talvio_device_fingerprint", PrefValue(QString()));
        }
        restart();
        const std::optional<QString> made = TaskTest::waitForTask(DeviceFingerprintService::instance().getDeviceId());
        // 32 hex digits and 4 hyphens make 36 characters, the length of the usual id.
        QVERIFY(made && made->size() == 36);

        {
            JsonFileKeyValueStore store(path());
            store.setValue("talvio_device_fingerprint", PrefValue(qint64(42)));
        }
        restart();
        QCOMPARE(TaskTest::waitForTask(DeviceFingerprintService::instance().getDeviceId()), std::optional<QString>());
        // The stored number is left as it was, so a failed read does not overwrite the file.
        QCOMPARE(JsonFileKeyValueStore(path()).value("talvio_device_fingerprint"), PrefValue(qint64(42)));
    }

    void theStreamVersionDefaultsToV3AndSurvivesARestart()
    {
        ApiEndpointManager& manager = ApiEndpointManager::instance();
        TaskTest::waitForTask(manager.init());
        QCOMPARE(manager.version(), QStringLiteral("v3"));
        QCOMPARE(Endpoints::sendMessageStreaming(), QStringLiteral("/talkToTalvio/stream/v3"));

        TaskTest::waitForTask(manager.setVersion("v2"));
        QCOMPARE(Endpoints::sendMessageStreaming(), QStringLiteral("/talkToTalvio/stream/v2"));

        restart();
        // The file already holds v2 here, but a fresh manager reports v3 until init() has read it.
        QCOMPARE(ApiEndpointManager::instance().version(), QStringLiteral("v3"));
        TaskTest::waitForTask(ApiEndpointManager::instance().init());
        QCOMPARE(Endpoints::sendMessageStreaming(), QStringLiteral("/talkToTalvio/stream/v2"));

        // Any other stored value selects the unversioned stream.
        TaskTest::waitForTask(ApiEndpointManager::instance().setVersion("beta"));
        QCOMPARE(Endpoints::sendMessageStreaming(), QStringLiteral("/talkToTalvio/stream"));
    }

    // Before init there is no store to write to: the choice lasts for this run only.
    void aVersionSetBeforeInitIsNotStored()
    {
        TaskTest::waitForTask(ApiEndpointManager::instance().setVersion("v2"));
        QCOMPARE(Endpoints::sendMessageStreaming(), QStringLiteral("/talkToTalvio/stream/v2"));
        QVERIFY(!JsonFileKeyValueStore(path()).value("api_endpoint_version"));
    }

    // A stored value of the wrong kind leaves the default stream.
    void anUnreadableStoredVersionLeavesV3()
    {
        {
            JsonFileKeyValueStore store(path());
            store.setValue("api_endpoint_version", PrefValue(true));
        }
        restart();
        TaskTest::waitForTask(ApiEndpointManager::instance().init());
        QCOMPARE(ApiEndpointManager::instance().version(), QStringLiteral("v3"));
    }

    void constants()
    {
        QCOMPARE(Endpoints::getConversationThread(), QStringLiteral("/getConversationThread"));
        QCOMPARE(Endpoints::setMessageSaved(), QStringLiteral("/setMessageSaved"));
        QCOMPARE(ApiConfig::dynamicBaseUrl(), EnvConfig::apiBaseUrl());
        // The endpoint paths begin with a slash, so a base URL ending in one would double it where
        // the two are joined.
        QVERIFY(!ApiConfig::dynamicBaseUrl().endsWith('/'));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestInstallIdAndStreamVersion)
#include "tst_install_id_and_stream_version.moc"
