/*
 * Checks the lifecycle events and user profile changes that ConsolidatedAnalytics reports, and the
 * view event a screen sends when it is created. All tests share one analytics service, and Qt Test
 * runs them in the order they are declared, which matters here. The first two run before
 * initialisation and take their events from the queue; profileChangesWaitForNothing() then
 * registers a recording SDK and initialises the service; the last test reads the calls that SDK
 * received. A test moved across that point would meet the service in the wrong state.
 */
#include "app/core/analytics/analytics_tracking_mixin.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/plugin_registry.h"
#include "app/services/consolidated_analytics.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/tracked_events.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

using LifecycleOperation = std::function<void(ConsolidatedAnalytics&)>;
using PropertyReader = std::function<QVariantMap()>;

// A screen that tracks its own view, as the intake wizard does.
class IntakeWizardStandIn final : public AnalyticsTrackingMixin {
public:
    explicit IntakeWizardStandIn(PropertyReader readProperties)
        : m_readProperties(std::move(readProperties))
    {
        // Called in the constructor body, when m_readProperties is already set and virtual calls
        // reach the overrides of this class. From a base class constructor they would not.
        trackScreenView();
    }

protected:
    QString screenName() const override { return QStringLiteral("intake_wizard"); }
    // May throw, as the reader of one row does. The screen must then still be created and its view
    // tracked with the name alone.
    QVariantMap screenProperties() const override { return m_readProperties(); }

private:
    PropertyReader m_readProperties;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry these function types inside a QVariant. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LifecycleOperation)
Q_DECLARE_METATYPE(PropertyReader)

// One analytics service for the whole run, as in the app: first not initialised (as always on the
// desktop), then initialised with a recording SDK.
class TestLifecycleAnalytics : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    // Not owned: the plugin registry takes over the object. It is null until
    // profileChangesWaitForNothing() has run.
    RecordingAnalytics* m_sdk = nullptr;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        // A fixed local time with milliseconds. profileMilestonesAndCounters_data() spells out the
        // same moment as text, so the two must be changed together.
        m_clock = std::make_unique<VirtualClock>(QDateTime(QDate(2026, 3, 9), QTime(21, 45, 7, 250)));
    }
    void cleanupTestCase()
    {
        // Takes things down in the reverse order of initTestCase().
        m_clock.reset();
        m_env.reset();
    }

    // Fixed properties first, then the given ones; optional ones only when given.
    void eventsWaitInTheQueue()
    {
        QFETCH(LifecycleOperation, operation);
        QFETCH(QString, event);
        QFETCH(QVariantMap, properties);
        // Created before the operation, so that what take() returns belongs to this row.
        TrackedEvents events;
        operation(consolidatedAnalytics());
        const QList<TrackedEvents::Event> tracked = events.take();
        // A failing QCOMPARE leaves the test function, so the index below is not reached with an
        // empty list.
        QCOMPARE(tracked.size(), 1);
        QCOMPARE(tracked[0].name, event);
        QCOMPARE(tracked[0].properties, properties);
    }
    void eventsWaitInTheQueue_data()
    {
        QTest::addColumn<LifecycleOperation>("operation");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariantMap>("properties");
        using A = ConsolidatedAnalytics;
        QTest::newRow("foreground") << LifecycleOperation([](A& a) { a.trackAppForeground(); }) << "app_foreground"
                                    << QVariantMap {};
        QTest::newRow("background") << LifecycleOperation([](A& a) { a.trackAppBackground(); }) << "app_background"
                                    << QVariantMap {};
        QTest::newRow("session created") << LifecycleOperation([](A& a) {
            a.trackSessionCreated("s-1", "auto_greeting", { { "greeting", 2 } });
        }) << "session_created"
                                         << QVariantMap { { "session_id", "s-1" }, { "source", "auto_greeting" },
                                                { "greeting", 2 } };
        // The caller's map holds the same key as a fixed property. The later value replaces the
        // fixed one: source becomes resume, and auto_greeting does not appear.
        QTest::newRow("session created, given source wins") << LifecycleOperation([](A& a) {
            a.trackSessionCreated("s-1", "auto_greeting", { { "source", "resume" } });
        }) << "session_created" << QVariantMap { { "session_id", "s-1" }, { "source", "resume" } };
        // Without a session id the key is missing altogether, rather than present with an empty
        // value.
        QTest::newRow("session created without a session id")
            << LifecycleOperation([](A& a) { a.trackSessionCreated(std::nullopt, "auto_greeting"); })
            << "session_created" << QVariantMap { { "source", "auto_greeting" } };
        QTest::newRow("user activated") << LifecycleOperation([](A& a) {
            a.trackUserActivated("s-2", 95000, { { "messages", 3 } });
        }) << "user_activated"
                                        << QVariantMap { { "session_id", "s-2" },
                                               { "time_to_activation_ms", qint64(95000) }, { "messages", 3 } };
        // Shows the difference between empty and absent: an empty session id is still sent as "",
        // while a time of nullopt drops its key.
        QTest::newRow("user activated without a time")
            << LifecycleOperation([](A& a) { a.trackUserActivated("", std::nullopt); }) << "user_activated"
            << QVariantMap { { "session_id", "" } };
        QTest::newRow("user activated, given session id wins") << LifecycleOperation([](A& a) {
            a.trackUserActivated("s-2", 10, { { "session_id", "s-9" } });
        }) << "user_activated" << QVariantMap { { "session_id", "s-9" }, { "time_to_activation_ms", qint64(10) } };
        // The arguments run days, messages, sessions: 7, 40 and 5 become days_since_signup,
        // total_messages and total_sessions. Three different numbers reveal a mix-up.
        QTest::newRow("user engaged") << LifecycleOperation([](A& a) { a.trackUserEngaged(7, 40, 5); })
                                      << "user_engaged"
                                      << QVariantMap { { "total_sessions", 5 }, { "total_messages", 40 },
                                             { "days_since_signup", 7 } };
        QTest::newRow("power user") << LifecycleOperation([](A& a) { a.trackUserBecamePowerUser(30, 500, 60); })
                                    << "user_became_power_user"
                                    << QVariantMap { { "total_sessions", 60 }, { "total_messages", 500 },
                                           { "days_since_signup", 30 } };
    }

    // One screen_view on creation, with a copy of the screen's properties; none when they cannot
    // be read.
    void aScreenTracksItsViewOnce()
    {
        QFETCH(PropertyReader, readProperties);
        QFETCH(QVariantMap, properties);
        TrackedEvents events;
        // Creating the screen is the whole action under test; no other call is made on it.
        IntakeWizardStandIn screen(readProperties);
        const QList<TrackedEvents::Event> tracked = events.take();
        QCOMPARE(TrackedEvents::names(tracked), QStringList { "screen_view" });
        QCOMPARE(tracked[0].properties, properties);
    }
    void aScreenTracksItsViewOnce_data()
    {
        QTest::addColumn<PropertyReader>("readProperties");
        QTest::addColumn<QVariantMap>("properties");
        QTest::newRow("properties") << PropertyReader([] {
            return QVariantMap { { "phase", 2 }, { "previous_screen", "post_auth_gate" } };
        })
                                    << QVariantMap { { "screen_name", "intake_wizard" }, { "phase", 2 },
                                           { "previous_screen", "post_auth_gate" } };
        // The return type is spelled out because a lambda that only throws would be deduced to
        // return void, which does not fit PropertyReader.
        QTest::newRow("reading fails") << PropertyReader([]() -> QVariantMap {
            throw std::runtime_error("intake answers not loaded");
        }) << QVariantMap { { "screen_name", "intake_wizard" } };
    }

    // Before initialisation the profile is left alone, and nothing is kept for later.
    void profileChangesWaitForNothing()
    {
        auto sdk = std::make_unique<RecordingAnalytics>();
        // The plain pointer has to be taken before the move below, which leaves the unique_ptr
        // empty.
        m_sdk = sdk.get();
        PluginRegistry::instance().registerPlugin(std::move(sdk));
        TrackedEvents events;
        ConsolidatedAnalytics& analytics = consolidatedAnalytics();
        analytics.setUserActivated();
        analytics.setUserEngaged();
        analytics.setUserPowerUser();
        analytics.incrementUserCounter({ .messages = 1, .sessions = 1 });
        // The SDK is registered by now but the service is not initialised, so profile changes must
        // neither reach the SDK nor, as the next check shows, land in the event queue.
        QVERIFY(m_sdk->calls.isEmpty());
        QVERIFY(events.take().isEmpty());

        TaskTest::waitForTask(mixpanelAnalytics().initialize());
        // Initialising may make other calls to the SDK, so the list need not be empty. Only
        // profile calls are ruled out, as they would mean that the earlier changes had been kept
        // and replayed.
        for (const QString& call : m_sdk->calls)
            QVERIFY2(!call.startsWith("people(") && !call.startsWith("increment("), qPrintable(call));
    }

    // Once initialised: the milestones with the local time as ISO-8601 text, and each counter
    // given raised once.
    void profileMilestonesAndCounters()
    {
        QFETCH(LifecycleOperation, operation);
        QFETCH(QStringList, calls);
        // Stops the test when the one that initialises the service has not run before it, and so
        // before the null m_sdk would be used.
        QVERIFY(mixpanelAnalytics().isInitialized());
        // The recording SDK gathers calls across rows and tests, so each row starts from an empty
        // list.
        m_sdk->calls.clear();
        operation(consolidatedAnalytics());
        QCOMPARE(m_sdk->calls, calls);
    }
    void profileMilestonesAndCounters_data()
    {
        QTest::addColumn<LifecycleOperation>("operation");
        QTest::addColumn<QStringList>("calls");
        using A = ConsolidatedAnalytics;
        // The lists below are compared in order. Within a milestone the properties come
        // alphabetically by name, so the date stands first for activated and engaged but second
        // for power user.
        const QString now = "2026-03-09T21:45:07.250";
        QTest::newRow("activated") << LifecycleOperation([](A& a) {
            a.setUserActivated();
        }) << QStringList { "people(activation_date=" + now + ")", "people(has_activated=true)" };
        QTest::newRow("engaged") << LifecycleOperation([](A& a) { a.setUserEngaged(); })
                                 << QStringList { "people(engagement_date=" + now + ")", "people(is_engaged=true)" };
        QTest::newRow("power user") << LifecycleOperation([](A& a) {
            a.setUserPowerUser();
        }) << QStringList { "people(is_power_user=true)", "people(power_user_date=" + now + ")" };
        // Being given is what counts, not the amount: 4 messages and 0 sessions each raise their
        // counter by 1, sessions first.
        QTest::newRow("both counters") << LifecycleOperation([](A& a) {
            a.incrementUserCounter({ .messages = 4, .sessions = 0 });
        }) << QStringList { "increment(total_sessions,1)", "increment(total_messages,1)" };
        QTest::newRow("messages only") << LifecycleOperation([](A& a) { a.incrementUserCounter({ .messages = 1 }); })
                                       << QStringList { "increment(total_messages,1)" };
        QTest::newRow("sessions only") << LifecycleOperation([](A& a) { a.incrementUserCounter({ .sessions = 1 }); })
                                       << QStringList { "increment(total_sessions,1)" };
        // With both fields left unset no call is made at all.
        QTest::newRow("neither counter") << LifecycleOperation([](A& a) { a.incrementUserCounter({}); })
                                         << QStringList {};
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestLifecycleAnalytics)
#include "tst_lifecycle_analytics.moc"
