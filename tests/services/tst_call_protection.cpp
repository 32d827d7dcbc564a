/*
 * Drives the screenshot prevention service and the shortcut manager against fake plugins that play
 * the native side. The service's method calls arrive at one fake, which can delay or refuse them;
 * capture events are pushed through the other, and a ProtectedRoom counts which callbacks run. The
 * service, the shortcut manager and the plugin registry are shared by all cases, so init and
 * cleanup bring them back to a known state around each one. Much of the behaviour is checked
 * through captured log lines, so the exact wording of those messages is part of what is tested.
 */
#include "app/core/async/completion.h"
#include "app/platform/event_channel.h"
#include "app/platform/plugin_registry.h"
#include "app/services/keyboard_shortcut_manager.h"
#include "app/services/screenshot_prevention_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>

namespace {

// The native side of the protection channel: records the calls, answers each method at once, when
// its hold completes, or with the failure set for it.
class FakeProtectionChannel final : public PlatformPlugin {
public:
    // The channel name comes from the service's own constant, so the fake is registered under the
    // name the service uses and cannot drift from it.
    FakeProtectionChannel()
        : PlatformPlugin(QString::fromLatin1(ScreenshotPreventionService::kMethodChannel))
    {
    }
    // Method names in order of arrival. A call is noted before any hold or failure applies, so
    // refused and still waiting calls are in the list too.
    QStringList calls;
    // Keyed by method name. An entry is not removed when used, so a later call of the same method
    // awaits the same completion.
    std::map<QString, Completion> holds;
    // Method name to the message of the exception thrown for it. The entry stays, so the method is
    // refused on each call until a test erases it.
    std::map<QString, QString> failures;

    // The hold is served before the failure: a method with both waits first and throws afterwards.
    QCoro::Task<QVariant> handleMethodCall(const QString& method, const QVariant&) override
    {
        calls << method;
        if (const auto hold = holds.find(method); hold != holds.end()) {
            // The coroutine keeps its own copy across the suspension, so it does not depend on the
            // map entry while it waits. Copies share one state: a test completes its own
            // Completion and this one wakes up.
            const Completion wait = hold->second;
            co_await wait;
        }
        // Looked up after the wait, so a failure set while the call is held still takes effect.
        if (const auto failure = failures.find(method); failure != failures.end())
            throw PlatformException(QStringLiteral("refused"), failure->second);
        co_return QVariant();
    }
};

// The native side of the capture events: counts its listeners and sends what a test asks.
class FakeCaptureEvents final : public EventStreamPlugin {
public:
    FakeCaptureEvents()
        : EventStreamPlugin(QString::fromLatin1(ScreenshotPreventionService::kEventChannel))
    {
    }
    // Number of open subscriptions. A second onListen without a cancel would show as 2, a cancel
    // without a listen as a negative number.
    int listeners = 0;

    void onListen() override { ++listeners; }
    void onCancel() override { --listeners; }
    // The tests read the room's counters right after this returns, so they rely on delivery within
    // the emit and not on a turn of the event loop.
    void send(const QVariant& event) { emit eventReceived(event); }
    void fail(const QString& code, const QString& message) { emit errorReceived(code, message); }
};

// A video room as the protection sees it: it owns the two callbacks and counts their calls.
struct ProtectedRoom {
    // The callbacks are tied to this object and not to the struct, so a test can destroy it and
    // still read the counters afterwards.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    int screenshots = 0;
    int recordings = 0;

    ProtectedRoom()
    {
        ScreenshotPreventionService& service = ScreenshotPreventionService::instance();
        // Both lambdas capture this, so the room must stay at the address where it was built; the
        // scenarios therefore take it by reference.
        service.setOnScreenshotTaken(owner.get(), [this] { ++screenshots; });
        service.setOnScreenRecordingStarted(owner.get(), [this] { ++recordings; });
    }
};

using RoomScenario = std::function<void(FakeProtectionChannel&, ProtectedRoom&)>;

ScreenshotPreventionService& protection()
{
    return ScreenshotPreventionService::instance();
}

// The shortcut manager writes to the same log, so a test that uses both needs this filter before
// it compares whole lists.
QStringList protectionLines(const LogCapture& log)
{
    return log.linesStartingWith(QStringLiteral("[ScreenshotPrevention]"));
}

} // namespace

// QFETCH and addColumn need the scenario type as a metatype. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(RoomScenario)

class TestCallProtection : public QObject {
    Q_OBJECT

    FakeProtectionChannel* m_channel = nullptr;
    // Like m_channel, a borrowed pointer: the registry owns the plugin, so it is valid only until
    // the registry is cleared. It is null in cases that do not call installNativeSide.
    FakeCaptureEvents* m_events = nullptr;

    void installNativeSide()
    {
        auto channel = std::make_unique<FakeProtectionChannel>();
        auto events = std::make_unique<FakeCaptureEvents>();
        // The raw pointers are taken before the moves below, which leave both unique_ptrs null.
        m_channel = channel.get();
        m_events = events.get();
        PluginRegistry::instance().registerPlugin(std::move(channel));
        PluginRegistry::instance().registerPlugin(std::move(events));
    }

private slots:
    void init() { PluginRegistry::instance().clear(); }
    // Restoring state belongs here and not at the end of a test, because a failing QCOMPARE
    // returns early from the test function while Qt Test still calls cleanup.
    void cleanup()
    {
        // Each case starts with protection off and no suspension left.
        LogCapture quiet;
        // Runs while the fakes are still registered, so an open subscription can be cancelled on a
        // living plugin. A refusal set by the case does no harm: the service logs it instead of
        // throwing.
        TaskTest::waitForTask(protection().disable());
        // Some cases end with a suspension open; "ssr", for example, leaves one. The loop ends
        // because each resume takes one away.
        while (KeyboardShortcutManager::instance().count() > 0)
            KeyboardShortcutManager::instance().resumeShortcuts();
        PluginRegistry::instance().clear();
        m_channel = nullptr;
        m_events = nullptr;
    }

    // Suspensions nest, each resume takes one away, and the count never goes below zero.
    void shortcutSuspensionsNest()
    {
        QFETCH(QString, steps);
        QFETCH(int, count);
        QFETCH(QStringList, logLines);
        QFETCH(QList<int>, signalled);
        KeyboardShortcutManager& shortcuts = KeyboardShortcutManager::instance();
        // Created before the first step, so that the first change is heard as well.
        QSignalSpy changes(&shortcuts, &KeyboardShortcutManager::countChanged);
        LogCapture log;
        for (const QChar step : steps) {
            if (step == QLatin1Char('s'))
                shortcuts.suspendShortcuts();
            else
                shortcuts.resumeShortcuts();
        }
        QCOMPARE(shortcuts.count(), count);
        QCOMPARE(shortcuts.shortcutsSuspended(), count > 0);
        // The owner list has one entry for each open suspension, with the same name repeated, and
        // is empty at zero.
        QCOMPARE(shortcuts.owners(), QStringList(count, QStringLiteral("video_room")));
        QCOMPARE(log.lines(), logLines);
        QList<int> heard;
        for (const QList<QVariant>& change : changes)
            heard << change.at(0).toInt();
        QCOMPARE(heard, signalled);
    }
    // Qt Test calls a _data slot before the test of the same name and then runs that test once per
    // row, with init and cleanup around each row.
    void shortcutSuspensionsNest_data()
    {
        QTest::addColumn<QString>("steps"); // s: suspend, r: resume
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("logLines");
        QTest::addColumn<QList<int>>("signalled");
        QTest::newRow("suspend, suspend, resume")
            << "ssr" << 1
            << QStringList { "🎹 Shortcuts suspended (video_room). Active count: 1",
                   "🎹 Shortcuts suspended (video_room). Active count: 2",
                   "🎹 Shortcuts resume requested (video_room). Active count: 1" }
            << QList<int> { 1, 2, 1 };
        QTest::newRow("resume at zero") << "r" << 0 << QStringList {} << QList<int> {};
        // The count goes 1, 0 and stays at 0. The second resume finds nothing to take away, so it
        // neither logs nor signals.
        QTest::newRow("suspend, resume, resume") << "srr" << 0
                                                 << QStringList { "🎹 Shortcuts suspended (video_room). Active count: 1",
                                                        "🎹 Shortcuts resume requested (video_room). Active count: 0" }
                                                 << QList<int> { 1, 0 };
    }

    // Enabling twice keeps one subscription; each text event reaches its callback once; anything
    // else is ignored.
    void captureEventsReachTheRoom()
    {
        QFETCH(QVariant, event);
        QFETCH(int, screenshots);
        QFETCH(int, recordings);
        QFETCH(QStringList, logLines);
        installNativeSide();
        ProtectedRoom room;
        LogCapture log;
        TaskTest::waitForTask(protection().enable());
        TaskTest::waitForTask(protection().enable());
        // The second enable still reaches the platform and logs again; only the subscription is
        // not repeated.
        QCOMPARE(m_channel->calls, (QStringList { "enable", "enable" }));
        QCOMPARE(m_events->listeners, 1);
        QCOMPARE(
            protectionLines(log), (QStringList { "[ScreenshotPrevention] Enabled", "[ScreenshotPrevention] Enabled" }));

        // Drops the two "Enabled" lines, so that the comparison below sees just what the event
        // itself logged.
        log.clear();
        m_events->send(event);
        QCOMPARE(room.screenshots, screenshots);
        QCOMPARE(room.recordings, recordings);
        QCOMPARE(log.lines(), logLines);

        TaskTest::waitForTask(protection().disable());
        QCOMPARE(m_events->listeners, 0);
        QCOMPARE(protectionLines(log).last(), QString("[ScreenshotPrevention] Disabled"));
        // The same event after disabling must leave the counters alone: in the screenshot row the
        // count stays at 1 and does not become 2.
        m_events->send(event);
        QCOMPARE(room.screenshots, screenshots);
        QCOMPARE(room.recordings, recordings);
    }
    void captureEventsReachTheRoom_data()
    {
        QTest::addColumn<QVariant>("event");
        QTest::addColumn<int>("screenshots");
        QTest::addColumn<int>("recordings");
        QTest::addColumn<QStringList>("logLines");
        QTest::newRow("screenshot") << QVariant("screenshot_taken") << 1 << 0 << QStringList {};
        QTest::newRow("recording started") << QVariant("screen_recording_started") << 0 << 1 << QStringList {};
        QTest::newRow("recording stopped") << QVariant("screen_recording_stopped") << 0 << 0
                                           << QStringList { "[ScreenshotPrevention] Screen recording stopped" };
        QTest::newRow("other text") << QVariant("screen_locked") << 0 << 0 << QStringList {};
        QTest::newRow("number") << QVariant(42) << 0 << 0 << QStringList {};
        // The known name inside a map does not count; the event itself has to be the text.
        QTest::newRow("map") << QVariant(QVariantMap { { "event", "screenshot_taken" } }) << 0 << 0 << QStringList {};
    }

    void eventStreamErrorsAreLogged()
    {
        installNativeSide();
        ProtectedRoom room;
        TaskTest::waitForTask(protection().enable());
        // Capturing starts after enabling, so the error line is the only one expected.
        LogCapture log;
        m_events->fail("capture_monitor", "display server went away");
        // The message is logged with a capital first letter and a full stop added; the error code
        // does not appear.
        QCOMPARE(log.lines(), QStringList { "[ScreenshotPrevention] Event channel error: Display server went away." });
        QCOMPARE(room.screenshots + room.recordings, 0);
    }

    // Once the room has asked to stop, or has gone, a capture event calls nothing.
    void noCallbackAfterTheRoomLetsGo()
    {
        QFETCH(RoomScenario, scenario);
        QFETCH(QString, logLine);
        installNativeSide();
        ProtectedRoom room;
        LogCapture log;
        scenario(*m_channel, room);
        m_events->send(QStringLiteral("screenshot_taken"));
        m_events->send(QStringLiteral("screen_recording_started"));
        QCOMPARE(room.screenshots, 0);
        QCOMPARE(room.recordings, 0);
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));
    }
    void noCallbackAfterTheRoomLetsGo_data()
    {
        QTest::addColumn<RoomScenario>("scenario");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("disable refused by the platform") << RoomScenario(
            [](FakeProtectionChannel& channel, ProtectedRoom&) {
                channel.failures["disable"] = "protection stuck";
                TaskTest::waitForTask(protection().enable());
                TaskTest::waitForTask(protection().disable());
                // A failing QVERIFY returns from the lambda only. The case is marked as failed,
                // but the test function goes on and sends its events.
                QVERIFY(!protection().isListening());
            }) << "[ScreenshotPrevention] Failed to disable: Protection stuck.";
        QTest::newRow("disabled while the platform was enabling") << RoomScenario(
            [](FakeProtectionChannel& channel, ProtectedRoom&) {
                Completion answer;
                channel.holds["enable"] = answer;
                // Started without waiting for its end: enable stays at the held channel call while
                // disable, which has no hold, runs through.
                const auto enabling = TaskTest::start(protection().enable());
                TaskTest::waitForTask(protection().disable());
                // The platform answers after the disable has finished. The enable then ends last,
                // yet must not leave the service listening.
                answer.complete();
                enabling.finish();
                QVERIFY(!protection().isListening());
            }) << "[ScreenshotPrevention] Disabled";
        QTest::newRow("room gone") << RoomScenario([](FakeProtectionChannel&, ProtectedRoom& room) {
            TaskTest::waitForTask(protection().enable());
            // Destroying the owner silences the callbacks but does not end the subscription, so
            // the events sent later still arrive at the service.
            room.owner.reset();
            QVERIFY(protection().isListening());
        }) << "[ScreenshotPrevention] Enabled";
    }

    // Without a native side (this desktop) a room's visit logs one failure each way and leaves
    // the shortcuts as they were.
    void withoutANativeSideFailuresAreOnlyLogged()
    {
        KeyboardShortcutManager& shortcuts = KeyboardShortcutManager::instance();
        // One suspension is opened beforehand so that before is 1. Starting from zero, a resume
        // too many would go unseen, because the count does not fall below zero.
        shortcuts.suspendShortcuts();
        LogCapture log;
        const int before = shortcuts.count();

        shortcuts.suspendShortcuts();
        TaskTest::waitForTask(protection().enable());
        // The failed enable must not take back the room's suspension: the count is 2 here, and 1
        // again after the resume.
        QCOMPARE(shortcuts.count(), before + 1);
        TaskTest::waitForTask(protection().disable());
        shortcuts.resumeShortcuts();

        QCOMPARE(shortcuts.count(), before);
        QVERIFY(!protection().isListening());
        QCOMPARE(protectionLines(log),
            (QStringList { "[ScreenshotPrevention] Failed to enable: Screenshot prevention is not available on "
                           "this computer.",
                "[ScreenshotPrevention] Failed to disable: Screenshot prevention is not available on this "
                "computer." }));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestCallProtection)
#include "tst_call_protection.moc"
