/*
 * Checks event naming, property cleaning, queueing, timing and identity calls of the analytics
 * service against a plugin that records what it is told. Apart from the two cases on static
 * helpers, the cases go through analytics(), so the state one case leaves is input to the next.
 * The queue filled while no plugin is registered is counted when initialisation sends it, and that
 * same case sets m_sdk, which the cases after it read. Qt Test calls the slots in order of
 * declaration, so moving a case changes what it finds. After initialisation each case clears the
 * recorded lists it compares before it acts.
 */
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/device_info_plugin.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/fake_package_info.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/recording_analytics.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QRegularExpression>
#include <QTest>

namespace {

class FixedDeviceInfo final : public DeviceInfoPlugin {
public:
    FixedDeviceInfo()
        : DeviceInfoPlugin(QString::fromLatin1(kChannel))
    {
    }
    // The first three numbers reach the plugin as one text: 14, 2 and 1 are expected back as the
    // os_version "14.2.1", and "Mac15,3" as the device_model.
    DeviceInfo deviceInfo() const override { return { 14, 2, 1, "Mac15,3", "host", "23.2.0", "arm64" }; }
};

MixpanelAnalyticsService& analytics()
{
    return mixpanelAnalytics();
}

} // namespace

// One service for the whole run, as in the app: the cases run in order, before and after the
// service is initialised.
class TestMixpanelAnalytics : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    // Borrowed: the plugin registry owns the object. It is null until initialisationSendsTheQueue
    // registers the plugin, so a case that reads it must be declared after that one.
    RecordingAnalytics* m_sdk = nullptr;

private slots:
    // Runs once for the whole class, not before each case, so the stored device id and the virtual
    // time carry over from case to case.
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<VirtualClock>();
    }
    void cleanupTestCase()
    {
        // The clock goes before the environment, the reverse of the order in which they were made.
        m_clock.reset();
        m_env.reset();
    }

    void eventNamesBecomeTitles()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(MixpanelAnalyticsService::formatEventName(name), title);
    }
    void eventNamesBecomeTitles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("app_launch") << "app_launch"
                                    << "App Launch";
        QTest::newRow("dm_message_sent") << "dm_message_sent"
                                         << "Dm Message Sent";
        // A hyphen separates words just as an underscore does, and a run of separators counts as
        // one: "auth--login_v2" gives auth, login and v2, each with its first letter raised.
        QTest::newRow("runs of separators") << "auth--login_v2"
                                            << "Auth Login V2";
        // A name without a single word in it comes back as it was instead of turning into an empty
        // title.
        QTest::newRow("only underscores") << "___"
                                          << "___";
        QTest::newRow("empty") << ""
                               << "";
        // Only the first letter of a word is raised and the others keep their case, so "openAI"
        // becomes "OpenAI" and not "Openai".
        QTest::newRow("rest of a word unchanged") << "openAI_reply"
                                                  << "OpenAI Reply";
        QTest::newRow("leading and trailing") << "_x_"
                                              << "X";
    }

    // Null values are dropped from maps, nested ones included, but a list keeps its null so that
    // the other items hold their positions. A map that loses its last entry stays as an empty map:
    // "deeper" is expected as {}.
    void propertiesAreCleaned()
    {
        // The 5 milliseconds show that the text form pads them to three digits, ".005Z"; a time in
        // UTC ends in Z.
        const QDateTime when(QDate(2026, 1, 15), QTime(12, 0, 0, 5), Qt::UTC);
        const QVariantMap cleaned = MixpanelAnalyticsService::cleanProperties({
            { "drop", QVariant() },
            { "alsoDrop", QVariant::fromValue(nullptr) },
            { "when", when },
            { "nested",
                QVariantMap {
                    { "keep", 1 }, { "gone", QVariant() }, { "deeper", QVariantMap { { "gone", QVariant() } } } } },
            { "list", QVariantList { when, QVariant() } },
            { "tags", QStringList { "a", "b" } },
            { "count", 3 },
        });
        const QVariantMap expected {
            { "when", "2026-01-15T12:00:00.005Z" },
            { "nested", QVariantMap { { "keep", 1 }, { "deeper", QVariantMap {} } } },
            { "list", QVariantList { "2026-01-15T12:00:00.005Z", QVariant() } },
            { "tags", QVariantList { "a", "b" } },
            { "count", 3 },
        };
        QCOMPARE(cleaned, expected);
    }

    // On the desktop the service is never initialised: there is no SDK to start.
    void withoutTheSdkInitialisationFails()
    {
        // Must run before initialisationSendsTheQueue, which registers the plugins; once they are
        // there, this call would no longer throw.
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, TaskTest::waitForTask(analytics().initialize()));
        QVERIFY(!analytics().isInitialized());
    }

    void beforeInitialisationAtMost200EventsWait()
    {
        analytics().endTimer(); // nothing running: nothing tracked
        // One event more than the limit. The last one is the one turned away: the next case finds
        // "Event 1" first and "Event 200" last.
        for (int i = 1; i <= 201; ++i)
            analytics().track(QStringLiteral("event_%1").arg(i), QVariantMap { { "n", i } });
        QCOMPARE(analytics().pendingCount(), 200);
        // Changes to the user's profile do not take a place in the event queue, so the count stays
        // at 200 after both calls.
        analytics().setUserProperties({ { "plan", "pro" } });
        analytics().incrementUserProperty("sessions");
        QCOMPARE(analytics().pendingCount(), 200);
    }

    // The queue is sent after session_started and app_launch, oldest first, with the user and
    // time of sending.
    void initialisationSendsTheQueue()
    {
        PluginRegistry& registry = PluginRegistry::instance();
        auto sdk = std::make_unique<RecordingAnalytics>();
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards.
        m_sdk = sdk.get();
        registry.registerPlugin(std::move(sdk));
        registry.registerPlugin(std::make_unique<FakePackageInfo>());
        registry.registerPlugin(std::make_unique<FixedDeviceInfo>());
        // User and time change after the events were queued. Finding "user-1" and the advanced
        // clock on "Event 1" therefore proves that both are filled in on sending: a time taken on
        // queueing would be 5000 lower.
        analytics().setUserId("user-1");
        m_clock->advance(5000);

        TaskTest::waitForTask(analytics().initialize());
        QVERIFY(analytics().isInitialized());
        QCOMPARE(analytics().pendingCount(), 0);
        // Reading the id from the preferences, not from the service, also checks that it was saved
        // under this key. std::get throws if the stored value is not a text.
        const QString deviceId = m_env->preferences().value("mixpanel_device_id").has_value()
            ? std::get<QString>(*m_env->preferences().value("mixpanel_device_id"))
            : QString();
        QVERIFY(!deviceId.isEmpty());
        // Only the first three calls are compared; what follows them is left open here. The device
        // id is identified first although a user id is already set.
        QCOMPARE(
            m_sdk->calls.mid(0, 3), (QStringList { "initialize(0,0)", "logging(0)", "identify(" + deviceId + ")" }));
        QCOMPARE(m_sdk->superProperties,
            (QVariantMap { { "device_id", deviceId }, { "platform", "macos" }, { "os_version", "14.2.1" },
                { "device_model", "Mac15,3" }, { "app_version", "1.4.0+27" } }));

        // 202 is Session Started, App Launch and the 200 queued events, so queued event n sits at
        // index n + 1: event 1 at 2, event 200 at 201.
        QCOMPARE(m_sdk->events.size(), 202);
        const QVariantMap started = m_sdk->events[0].properties;
        QCOMPARE(m_sdk->events[0].name, QString("Session Started"));
        // The session id differs from run to run, so only its shape is checked: digits, a hyphen
        // and eight lower-case hex digits.
        QVERIFY(QRegularExpression("^\\d+-[0-9a-f]{8}$").match(started["session_id"].toString()).hasMatch());
        QCOMPARE(started["device_id"], QVariant(deviceId));
        QCOMPARE(m_sdk->events[1].name, QString("App Launch"));
        QCOMPARE(m_sdk->events[1].properties["app_version"], QVariant("1.4.0+27"));
        QCOMPARE(m_sdk->events[2].name, QString("Event 1"));
        QCOMPARE(m_sdk->events[201].name, QString("Event 200"));
        const QVariantMap first = m_sdk->events[2].properties;
        QCOMPARE(first["event_key"], QVariant("event_1"));
        QCOMPARE(first["user_id"], QVariant("user-1"));
        QCOMPARE(first["session_id"], started["session_id"]);
        QCOMPARE(first["timestamp_ms"], QVariant(m_clock->nowMs()));
        // An event tracked without a value is sent with 1.0.
        QCOMPARE(first["value"], QVariant(1.0));
        QCOMPARE(first["n"], QVariant(1));
        QCOMPARE(first["platform"], QVariant("macos"));
    }

    void eventPropertiesOverrideTheCommonOnes()
    {
        m_sdk->events.clear();
        analytics().trackScreen("settings", { { "previous_screen", "home" } });
        // The properties given by the caller win over what the service adds: "mine" replaces the
        // 2.5 passed as the value, and "k" replaces the key that would be "custom". Null entries
        // are dropped here too.
        analytics().track("custom",
            QVariantMap {
                { "value", "mine" }, { "screen", "elsewhere" }, { "event_key", "k" }, { "gone", QVariant() } },
            2.5);
        QCOMPARE(m_sdk->events[0].name, QString("Screen View"));
        QCOMPARE(m_sdk->events[0].properties["screen_name"], QVariant("settings"));
        QCOMPARE(m_sdk->events[0].properties["previous_screen"], QVariant("home"));
        const QVariantMap custom = m_sdk->events[1].properties;
        QCOMPARE(custom["value"], QVariant("mine"));
        QCOMPARE(custom["screen"], QVariant("elsewhere"));
        QCOMPARE(custom["event_key"], QVariant("k"));
        QVERIFY(!custom.contains("gone"));
        // The screen from trackScreen is remembered for later events. The "elsewhere" given with
        // the previous event applied to that event alone, so "settings" is back here.
        analytics().track("plain", std::nullopt, 3);
        QCOMPARE(m_sdk->events[2].properties["screen"], QVariant("settings"));
        QCOMPARE(m_sdk->events[2].properties["value"], QVariant(3.0));
    }

    void namedEvents()
    {
        m_sdk->events.clear();
        analytics().trackError("boom", { { "where", "chat" } });
        // The caller's error_type replaces the one the service derives, while the message still
        // comes from the exception, turned from "no mic" into "No mic.".
        analytics().trackError(PlatformException("unavailable", "no mic"), { { "error_type", "override" } });
        analytics().trackChatMessage("send_attempt", { { "length", 5 } });
        analytics().trackChatMessage("response_received");
        analytics().trackChatMessage("response_error");
        // A step without a title of its own is sent as the general "Chat Flow Event", with the
        // step's name kept in chat_step.
        analytics().trackChatMessage("stream_opened");
        analytics().trackButtonClick({ { "source", "chat" } });
        QStringList names;
        for (const auto& e : m_sdk->events)
            names << e.name;
        QCOMPARE(names,
            (QStringList { "Error", "Error", "Chat Message Sent", "Chat Response Received", "Chat Response Failed",
                "Chat Flow Event", "Button Click" }));
        QCOMPARE(m_sdk->events[0].properties["error_type"], QVariant("String"));
        QCOMPARE(m_sdk->events[0].properties["error_message"], QVariant("boom"));
        QCOMPARE(m_sdk->events[1].properties["error_type"], QVariant("override"));
        QCOMPARE(m_sdk->events[1].properties["error_message"], QVariant("No mic."));
        QCOMPARE(m_sdk->events[5].properties["chat_step"], QVariant("stream_opened"));
        // The call named only a source, so this is the button name the service fills in by
        // default.
        QCOMPARE(m_sdk->events[6].properties["button"], QVariant("send_message"));
    }

    void oneTimingPerStartedTimer()
    {
        m_sdk->events.clear();
        analytics().startTimer();
        // The clock moves only when told to, so the duration is exactly 1234 and no real waiting
        // is involved.
        m_clock->advance(1234);
        analytics().endTimer();
        // The first endTimer used up the timer, so this one finds none running and must not add a
        // second event.
        analytics().endTimer();
        QCOMPARE(m_sdk->events.size(), 1);
        QCOMPARE(m_sdk->events[0].name, QString("Timing"));
        QCOMPARE(m_sdk->events[0].properties["label"], QVariant("chat_response_time"));
        QCOMPARE(m_sdk->events[0].properties["duration_ms"], QVariant(qint64(1234)));
        QCOMPARE(m_sdk->events[0].properties["value"], QVariant(1234.0));
    }

    void identityFollowsTheUser()
    {
        const QString deviceId = std::get<QString>(*m_env->preferences().value("mixpanel_device_id"));
        m_sdk->calls.clear();
        m_sdk->events.clear();
        // A new user id is first tied to the device id by the alias and only then identified, so
        // the order of the calls is part of the check.
        analytics().setUserId("user-2");
        QCOMPARE(m_sdk->calls,
            (QStringList { "alias(user-2," + deviceId + ")", "identify(user-2)", "people(user_id=user-2)" }));
        QCOMPARE(m_sdk->events.last().name, QString("User Identified"));
        m_sdk->calls.clear();
        // With the device id itself as the user id there is nothing to tie together, so no alias
        // may be sent.
        analytics().setUserId(deviceId);
        QVERIFY(!m_sdk->calls.first().startsWith("alias"));
        m_sdk->calls.clear();
        // An empty id means that no user is left: the SDK is reset and then identified by the same
        // device id as before.
        analytics().setUserId("");
        QCOMPARE(m_sdk->calls, (QStringList { "reset", "identify(" + deviceId + ")" }));
        m_sdk->calls.clear();
        analytics().setUserProperties({ { "plan", "pro" }, { "gone", QVariant() } });
        analytics().incrementUserProperty("sessions");
        QCOMPARE(m_sdk->calls, (QStringList { "people(plan=pro)", "increment(sessions,1)" }));
    }
};

#include "tests/support/test_registration.h"
// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class.
TALVIO_TEST_GUILESS_MAIN(TestMixpanelAnalytics)
#include "tst_mixpanel_analytics.moc"
