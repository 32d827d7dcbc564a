/*
 * Checks that refreshing the onboarding progress drops the cached copy, asks the backend for a new
 * one and stores what comes back. Each case puts a value under cached_intake, runs refreshProgress
 * to its end and then looks at the requests the test server received and at the preferences, in
 * two cases also at the log. The services are singletons, so init gives every case a new fixture
 * for them to work on.
 */
#include "app/core/session/user_session.h"
#include "app/features/navigation/services/onboarding_progress_refresh_service.h"
#include "app/services/storage_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"

#include <QTest>

class TestOnboardingProgressRefresh : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_fixture;

    ApiTestFixture& f() { return *m_fixture; }
    InMemoryKeyValueStore& prefs() { return f().env.preferences(); }
    // Returns nullopt when the key is missing, which is how the cases see that the cache was
    // dropped. std::get throws if something other than a text is stored there.
    std::optional<QString> cachedIntake()
    {
        const std::optional<PrefValue> value = prefs().value("cached_intake");
        return value ? std::optional<QString>(std::get<QString>(*value)) : std::nullopt;
    }

private slots:
    // The fixture comes first because the preferences belong to its environment. The user id and a
    // token that is still valid for an hour make the session count as signed in.
    void init()
    {
        m_fixture = std::make_unique<ApiTestFixture>();
        StorageService::instance().init();
        prefs().setValue("user_id", QStringLiteral("u-1"));
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3600)));
    }
    void cleanup() { m_fixture.reset(); }

    // A stale cached progress is replaced by the backend's, and the counts are logged.
    void refreshingReplacesTheCachedProgress()
    {
        prefs().setValue("cached_intake", QStringLiteral(R"({"completed":2,"total":18})"));
        f().server.on(
            "GET", "/getIntake", FakeResponse::json({ { "progress", { { "completed", 9 }, { "total", 18 } } } }));
        // Must exist before the refresh starts, or the line it logs would be missed.
        LogCapture log;
        TaskTest::waitForTask(OnboardingProgressRefreshService::instance().refreshProgress());
        QCOMPARE(f().server.requestsTo("/getIntake").size(), 1);
        // Only the inner object is cached, without the "progress" around it, and as compact JSON
        // text that is compared character by character.
        QCOMPARE(cachedIntake().value_or("<none>"), QString(R"({"completed":9,"total":18})"));
        QVERIFY(log.lines().contains("[OnboardingProgressRefresh] Progress refreshed: 9/18"));
    }

    // With the intake finished nothing is requested and the cached progress stays removed.
    void aFinishedIntakeLoadsNothing()
    {
        // This flag alone stops the request; the cached 17 of 18 is removed all the same.
        prefs().setValue("In_take_status", true);
        prefs().setValue("cached_intake", QStringLiteral(R"({"completed":17,"total":18})"));
        LogCapture log;
        TaskTest::waitForTask(OnboardingProgressRefreshService::instance().refreshProgress());
        QVERIFY(f().server.requestsTo("/getIntake").isEmpty());
        QVERIFY(!cachedIntake());
        QVERIFY(log.lines().contains("[OnboardingProgressRefresh] No progress came back"));
    }

    // A failing backend is only logged: the refresh ends, nothing is cached.
    void aFailingBackendIsOnlyLogged()
    {
        prefs().setValue("cached_intake", QStringLiteral(R"({"completed":2,"total":18})"));
        f().server.on("GET", "/getIntake", FakeResponse::json({ { "error", "Down" } }, 500));
        // The error does not come out of the task: an exception here would fail the case.
        TaskTest::waitForTask(OnboardingProgressRefreshService::instance().refreshProgress());
        // One request only, so a 500 is not tried again.
        QCOMPARE(f().server.requestsTo("/getIntake").size(), 1);
        QVERIFY(!cachedIntake());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestOnboardingProgressRefresh)
#include "tst_onboarding_progress_refresh.moc"
