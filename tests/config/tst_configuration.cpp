/*
 * Checks the settings the program reads at run time: feature flags and their stored overrides,
 * addresses and keys from environment variables, build answers, and the preference store shared by
 * two classes. Qt Test calls init() before and cleanup() after each test row, so each starts with
 * a new TestEnvironment. Flags, the storage singleton and environment variables belong to the
 * whole process, however, and outlive that object. So the tests undo what they set, and the one
 * about the state before init() has to stay first.
 */
#include "app/config/build_environment.h"
#include "app/config/env_config.h"
#include "app/config/feature_flags.h"
#include "app/core/session/user_session.h"
#include "app/models/user_model.h"
#include "app/platform/shared_preferences.h"
#include "app/services/storage_service.h"
#include "app/utils/platform_checker.h"
#include "app/utils/preferences.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"

#include "build_config.h"

#include <QScopeGuard>
#include <QTest>

// Slots run in the order they are declared, so moving a test can change what it finds already
// initialised.
class TestConfiguration : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

    // Names the flags that the tests here override or store. Add a flag to this list when a new
    // test sets it, or its value stays in the process-wide overrides for the tests that follow.
    static void clearOverrides()
    {
        for (const char* flag : { "dm_mock_data", "monetization_full_ui", "hearts", "verification",
                 "monetization_depletion_cta", "new_flag" })
            FeatureFlags::removeOverride(flag);
    }

private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup()
    {
        // Has to come before the reset: removing an override also erases its stored key, so the
        // preferences must still exist.
        clearOverrides();
        m_env.reset();
    }

    // Runs first: before init() every flag gives its default and nothing is written.
    void flagsBeforeInitGiveDefaultsAndWriteNothing()
    {
        QVERIFY(!FeatureFlags::isDmMockDataEnabled());
        QVERIFY(!FeatureFlags::isMonetizationFullUiEnabled());
        QVERIFY(!FeatureFlags::isHeartsEnabled());
        QVERIFY(!FeatureFlags::isVerificationEnabled());
        QVERIFY(FeatureFlags::isMonetizationDepletionCtaEnabled());
        // Before init() an override is kept in memory alone. The flag answers true at once, yet
        // the store checked two lines below has no keys.
        FeatureFlags::setOverride("hearts", true);
        QVERIFY(FeatureFlags::isHeartsEnabled());
        QVERIFY(m_env->preferences().keys().isEmpty());
        // Reading before StorageService::init() is a logic error and throws. Later tests call
        // init() on this same instance, so the check belongs in the first test.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, StorageService::instance().getString("userName"));
    }

    void storedOverridesApplyFromTheStart()
    {
        // The values go in before init(), which is when stored overrides are read. A key is "ff_"
        // followed by the flag's name.
        m_env->preferences().setValue("ff_dm_mock_data", true);
        m_env->preferences().setValue("ff_hearts", false);
        // No accessor is asked for this flag; its key is there beside the others to show that an
        // unfamiliar name does not disturb the reading.
        m_env->preferences().setValue("ff_new_flag", true);
        m_env->preferences().setValue("ff_verification", QString("yes")); // not a boolean: no override
        m_env->preferences().setValue("hearts", true); // no prefix: not an override
        FeatureFlags::init();
        QVERIFY(FeatureFlags::isDmMockDataEnabled());
        QVERIFY(!FeatureFlags::isHeartsEnabled());
        QVERIFY(!FeatureFlags::isVerificationEnabled());
        // Nothing was stored for this flag, so it keeps its default, which unlike the other four
        // is true.
        QVERIFY(FeatureFlags::isMonetizationDepletionCtaEnabled());
    }

    void overridesTakeEffectAtOnceAndPersist()
    {
        FeatureFlags::init();
        FeatureFlags::setOverride("dm_mock_data", true);
        QVERIFY(FeatureFlags::isDmMockDataEnabled());
        QCOMPARE(m_env->preferences().value("ff_dm_mock_data"), std::optional<PrefValue>(true));
        // Overrides work in both directions: this one turns off a flag that is on by default.
        FeatureFlags::setOverride("monetization_depletion_cta", false);
        QVERIFY(!FeatureFlags::isMonetizationDepletionCtaEnabled());

        // Removing is not the same as setting false: the flag goes back to its default and its key
        // leaves the store.
        FeatureFlags::removeOverride("dm_mock_data");
        QVERIFY(!FeatureFlags::isDmMockDataEnabled());
        QVERIFY(!m_env->preferences().value("ff_dm_mock_data"));

        // Survives the sign-out wipe.
        TaskTest_clearAll();
        QCOMPARE(m_env->preferences().value("ff_monetization_depletion_cta"), std::optional<PrefValue>(false));
    }

    // Exactly its lines, the environment's name among them; the build's kind is not one of them.
    void envConfigPrintsItsSettings()
    {
        // The shell running the tests may have a key set, which would turn the "NOT SET" line into
        // "SET".
        qunsetenv("TALVIO_ELEVENLABS_API_KEY");
        LogCapture log;
        EnvConfig::debugPrintConfig();
        const QStringList expected = {
            "=== EnvConfig ===",
            "Environment: alpha",
            "API Base URL: " + EnvConfig::apiBaseUrl(),
            "Cognito Region: us-west-2",
            "ElevenLabs Key: NOT SET",
            "Mixpanel Token: NOT SET",
            "Feature Flags:",
            "  - Hearts: false",
            "  - DM: false",
            "  - Voice Mode: true",
            "  - Mood Check-in: true",
            "  - Verification: false",
            "=================",
        };
        // Compares the whole list, so an added, missing or reordered line fails the test. The
        // address is asked for instead of written out, because its port is not fixed here.
        QCOMPARE(log.lines(), expected);
        QVERIFY(EnvConfig::apiBaseUrl().startsWith("http://127.0.0.1:"));
    }

    // The text-to-speech key is read when asked for, from the environment, and only ever printed
    // as set or not set.
    void theSpeechKeyIsRunTimeConfiguration()
    {
        qputenv("TALVIO_ELEVENLABS_API_KEY", " sk-live-secret \n");
        // The space in front and the space and newline behind are trimmed, as a key read from a
        // file may carry them.
        QCOMPARE(EnvConfig::elevenLabsKey(), QString("sk-live-secret"));
        LogCapture log;
        EnvConfig::debugPrintConfig();
        QVERIFY(log.lines().contains("ElevenLabs Key: SET"));
        // Looks for just the start of the key in all lines joined together, so printing a
        // shortened key would fail as well.
        QVERIFY(!log.lines().join('\n').contains("sk-live"));
        qunsetenv("TALVIO_ELEVENLABS_API_KEY");
        // The same process now gets an empty key, which shows that the earlier value was not kept.
        QCOMPARE(EnvConfig::elevenLabsKey(), QString());
    }

    void theSpeechServiceAddressIsRunTimeConfiguration()
    {
        QFETCH(QByteArray, configured);
        QFETCH(QString, expected);
        // A null QByteArray means the variable is unset, which differs from setting it to an empty
        // value.
        if (configured.isNull())
            qunsetenv("TALVIO_ELEVENLABS_BASE_URL");
        else
            qputenv("TALVIO_ELEVENLABS_BASE_URL", configured);
        // An empty expected value stands for the fallback, the backend's own address. So the
        // "ignored" rows check that a refused address is replaced, not merely rejected.
        QCOMPARE(EnvConfig::elevenLabsBaseUrl(), expected.isEmpty() ? EnvConfig::apiBaseUrl() : expected);
        qunsetenv("TALVIO_ELEVENLABS_BASE_URL");
    }
    void theSpeechServiceAddressIsRunTimeConfiguration_data()
    {
        QTest::addColumn<QByteArray>("configured");
        QTest::addColumn<QString>("expected"); // empty: the development build's fake backend
        QTest::newRow("unset") << QByteArray() << QString();
        QTest::newRow("https") << QByteArray("https://tts.example.org/") << "https://tts.example.org";
        // Both trailing slashes go and the path stays, so a request path can be appended with a
        // single slash.
        QTest::newRow("https with a path") << QByteArray("https://proxy.example.org/speech//")
                                           << "https://proxy.example.org/speech";
        QTest::newRow("loopback http") << QByteArray("http://127.0.0.1:9911") << "http://127.0.0.1:9911";
        QTest::newRow("localhost http") << QByteArray("http://localhost:9911/") << "http://localhost:9911";
        // The key travels with every request: never in the clear to another host.
        QTest::newRow("remote http is ignored") << QByteArray("http://tts.example.org") << QString();
        // Without a scheme the text is not taken as an address, and no https is put in front of
        // it.
        QTest::newRow("not an address") << QByteArray("tts.example.org") << QString();
    }

    // A development build finds the local fake backend where the environment says (a test starts
    // the program against a backend of its own); a test's own override comes first.
    void theDevelopmentBackendIsRunTimeConfiguration_data()
    {
        QTest::addColumn<QByteArray>("configured");
        QTest::addColumn<QString>("expected"); // empty: the compiled-in address
        QTest::newRow("unset") << QByteArray() << QString();
        QTest::newRow("loopback http") << QByteArray("http://127.0.0.1:40123/") << "http://127.0.0.1:40123";
        QTest::newRow("https") << QByteArray("https://backend.example.org") << "https://backend.example.org";
        QTest::newRow("remote http is ignored") << QByteArray("http://backend.example.org") << QString();
    }
    void theDevelopmentBackendIsRunTimeConfiguration()
    {
        QFETCH(QByteArray, configured);
        QFETCH(QString, expected);
        // QCOMPARE returns from the function when it fails, so the clean-up is tied to leaving the
        // scope. It clears the variable and the override; an empty QString means no override.
        const auto restore = qScopeGuard([] {
            qunsetenv(EnvConfig::kDevelopmentBackendVariable);
            EnvConfig::setApiBaseUrlOverride(QString());
        });
        if (!configured.isNull())
            qputenv(EnvConfig::kDevelopmentBackendVariable, configured);
        QCOMPARE(EnvConfig::apiBaseUrl(), expected.isEmpty() ? QStringLiteral(TALVIO_DEV_API_BASE_URL) : expected);
        // The speech service, unset, is reached through the same backend.
        QCOMPARE(EnvConfig::elevenLabsBaseUrl(), EnvConfig::apiBaseUrl());
        // The variable is still set at this point in the configured rows, so the result shows that
        // the override outranks it. In the unset row it outranks the compiled-in address.
        EnvConfig::setApiBaseUrlOverride(QStringLiteral("http://127.0.0.1:40999"));
        QCOMPARE(EnvConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:40999"));
    }

    // This test binary is a development build: the developer-only settings exist, as the desktop
    // build's macOS answers do.
    void buildDecisions()
    {
        QVERIFY(PlatformChecker::isMacOS());
        QVERIFY(!PlatformChecker::isIOS());
        QVERIFY(!PlatformChecker::isAndroid());
        QVERIFY(EnvConfig::isDevelopment());
        QVERIFY(BuildEnvironment::isTestFlight());
        const QString token = EnvConfig::developmentMockToken();
        QCOMPARE(token.size(), 30);
        // Checks the form only: lower-case words, at least two, joined by single underscores, with
        // no digits or capitals.
        QVERIFY(QRegularExpression("^[a-z]+(_[a-z]+)+$").match(token).hasMatch());
        QVERIFY(!EnvConfig::developerUserId().isEmpty());
    }

    void storageServiceSharesTheStore()
    {
        StorageService& storage = StorageService::instance();
        storage.init();
        storage.setString("userName", "Ada");
        // Written through one class and read through the other, then the reverse with a boolean
        // below. Either direction would fail if one of them kept a private copy.
        QCOMPARE(Preferences::instance().getString("userName"), std::optional<QString>("Ada"));
        Preferences::instance().setBool("is_premium_user", true);
        QCOMPARE(storage.getBool("is_premium_user"), std::optional<bool>(true));
        storage.remove("userName");
        QVERIFY(!storage.getString("userName"));
        storage.remove("isUserLoggedIn"); // absent: nothing happens
    }

    void saveUserDataWritesPresentFieldsThenTheRecord()
    {
        StorageService::instance().init();
        // Phone number and paid state are stored beforehand and left out of the user below. Saving
        // must not overwrite them, since absent fields are skipped and not cleared.
        m_env->preferences().setValue("phoneNumber", QString("+358 40 000"));
        m_env->preferences().setValue("isPaidUser", true);
        UserModel user;
        user.userId = "u1";
        user.firstName = "Ada";
        user.lastName = "Lovelace";
        user.email = "ada@example.com";
        StorageService::saveUserData(user);
        QCOMPARE(m_env->preferences().value("userId"), std::optional<PrefValue>(QString("u1")));
        QCOMPARE(m_env->preferences().value("phoneNumber"), std::optional<PrefValue>(QString("+358 40 000")));
        QCOMPARE(m_env->preferences().value("isPaidUser"), std::optional<PrefValue>(true));
        // The whole user is also kept as one JSON text. Here absent fields are written as null, so
        // the record says null for the phone number while the separate key still holds the old
        // one. The comparison is on text, so the order of the fields counts too.
        const QString json = std::get<QString>(*m_env->preferences().value("userData"));
        QCOMPARE(json,
            QString(R"({"user_id":"u1","first_name":"Ada","last_name":"Lovelace","email":"ada@example.com",)"
                    R"("phone_number":null,"handle":null,"handle_updated_at":null,"is_paid_user":null,)"
                    R"("avatar_url":null})"));
        QCOMPARE(UserModel::fromJson(WireJson::parse(json)), user);
        // Reading is strict about types: a text in a boolean field throws instead of being
        // converted or dropped.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, UserModel::fromJson(WireJson::parse(QString(R"({"is_paid_user":"yes"})"))));
        // Missing fields are no error, in contrast to wrongly typed ones: an empty object gives a
        // default user.
        QCOMPARE(UserModel::fromJson(Json::object()), UserModel());
    }

private:
    // Declared outside the slots section, so Qt Test does not run it as a test of its own.
    static void TaskTest_clearAll();
};

#include "tests/support/task_helpers.h"

// Defined down here because it needs the task helpers, which are included just above. It waits for
// the sign-out to finish, so the caller looks at the store after the wipe and not during it.
void TestConfiguration::TaskTest_clearAll()
{
    TaskTest::waitForTask(UserSession::instance().signOut());
}

#include "tests/support/test_registration.h"
// Nothing here creates a widget, so a main without a GUI is enough.
TALVIO_TEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
