#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"
#include "app/services/adjust_analytics_service.h"
#include "tests/support/task_helpers.h"

#include <QTest>

namespace {

// The attribution SDK for tests: records how it was started and what it was sent.
class RecordingAttribution final : public AttributionPlugin {
public:
    RecordingAttribution()
        : AttributionPlugin(QString::fromLatin1(kChannel))
    {
    }
    QList<Config> starts;
    QList<Event> events;

    void start(const Config& config) override { starts.append(config); }
    void trackEvent(const Event& event) override { events.append(event); }
};

} // namespace

// One service for the whole run, as in the app: the cases run in order, before and after the SDK
// is started.
class TestAdjustAnalytics : public QObject {
    Q_OBJECT

    RecordingAttribution* m_sdk = nullptr;

private slots:
    void initTestCase() { PluginRegistry::instance().clear(); }

    // As on the desktop: no SDK answers, so the service stays off and sends nothing.
    void withoutTheSdkNothingStarts()
    {
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, TaskTest::waitForTask(adjustAnalytics().initialize()));
        QVERIFY(!adjustAnalytics().isInitialized());
    }

    // Events before the start are dropped, not kept for later; a second start does nothing.
    void theSdkStartsOnceAndKeepsNothingFromBefore()
    {
        auto sdk = std::make_unique<RecordingAttribution>();
        m_sdk = sdk.get();
        PluginRegistry::instance().registerPlugin(std::move(sdk));
        adjustAnalytics().trackEvent({ { "user_id", "early" } }, "abc123");
        adjustAnalytics().trackWeekRetention("early", 7);

        TaskTest::waitForTask(adjustAnalytics().initialize());
        TaskTest::waitForTask(adjustAnalytics().initialize());
        QVERIFY(adjustAnalytics().isInitialized());
        QCOMPARE(m_sdk->starts.size(), 1);
        QCOMPARE(m_sdk->starts[0].appToken, EnvConfig::adjustAppToken());
        QCOMPARE(m_sdk->starts[0].environment, QString("production"));
        QCOMPARE(m_sdk->starts[0].logLevel, QString("warn"));
        QVERIFY(m_sdk->events.isEmpty());

        adjustAnalytics().trackEvent({ { "b", "2" }, { "a", "1" } }, "abc123");
        QCOMPARE(m_sdk->events.size(), 1);
        QCOMPARE(m_sdk->events[0].eventToken, QString("abc123"));
        QCOMPARE(m_sdk->events[0].callbackParameters, (AttributionPlugin::Parameters { { "b", "2" }, { "a", "1" } }));
    }

    // The week-retention event says who and after how many whole days, nothing else.
    void weekRetentionCarriesTheUserAndTheDaysOnly()
    {
        m_sdk->events.clear();
        adjustAnalytics().trackWeekRetention("user-42", 8);
        QCOMPARE(m_sdk->events.size(), 1);
        QCOMPARE(m_sdk->events[0].eventToken, EnvConfig::adjustWeekRetentionToken());
        QCOMPARE(m_sdk->events[0].callbackParameters,
            (AttributionPlugin::Parameters { { "user_id", "user-42" }, { "days_since_signup", "8" } }));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestAdjustAnalytics)
#include "tst_adjust_analytics.moc"
