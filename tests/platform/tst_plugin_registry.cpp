/*
 * Checks how platform calls find their plugin by channel name, and what a caller sees when nothing
 * answers. The tests go through the one shared PluginRegistry, so each starts by emptying it.
 * EchoPlugin stands in for a real plugin, and failureOf turns a missing-plugin failure into a
 * single string to compare. The remaining tests cover lookup by type, the wording of exception
 * texts and the order the registry keeps when a plugin is replaced.
 */
#include "app/platform/method_channel.h"
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/wake_lock_plugin.h"

#include <QTest>

#include "tests/support/task_helpers.h"

#include <QCoro/QCoroTask>

namespace {

// A channel that answers one method by name.
class EchoPlugin final : public PlatformPlugin {
public:
    explicit EchoPlugin(QString channel)
        : PlatformPlugin(std::move(channel))
    {
    }
    QCoro::Task<QVariant> handleMethodCall(const QString& method, const QVariant& arguments) override
    {
        if (method == QLatin1String("echo"))
            co_return arguments;
        // Any other method goes to the base class, whose failure the "shout" case below expects.
        // Awaiting it here lets that exception leave through this coroutine's own task.
        co_return co_await PlatformPlugin::handleMethodCall(method, arguments);
    }
};

// Gives "code|message" for a missing plugin or method, and "no failure" when the call succeeds.
// Only MissingPluginException is caught, so an exception of another type escapes into the test.
QString failureOf(MethodChannel channel, const QString& method)
{
    try {
        TaskTest::waitForTask(channel.invokeMethod(method));
    } catch (const MissingPluginException& e) {
        return e.code() + QLatin1Char('|') + e.message();
    }
    return QStringLiteral("no failure");
}

} // namespace

class TestPluginRegistry : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a plugin left by one test
    // cannot answer in the next.
    void init() { PluginRegistry::instance().clear(); }

    void unansweredChannelFailsAsUnimplemented()
    {
        QCOMPARE(failureOf(MethodChannel("com.talvio_ai_mobile/screenshot_prevention"), "enable"),
                 QString("unimplemented|No implementation found for method enable on channel "
                         "com.talvio_ai_mobile/screenshot_prevention"));
    }

    void unknownMethodOfARegisteredChannelFailsAsUnimplemented()
    {
        PluginRegistry::instance().registerPlugin(std::make_unique<EchoPlugin>("test/echo"));
        // The successful echo shows that the channel is registered, so the failure that follows is
        // down to the method alone.
        QCOMPARE(TaskTest::waitForTask(MethodChannel("test/echo").invokeMethod("echo", 42)).toInt(), 42);
        QCOMPARE(failureOf(MethodChannel("test/echo"), "shout"),
                 QString("unimplemented|No implementation found for method shout on channel test/echo"));
    }

    void typedLookupOfAMissingPluginFails()
    {
        PluginRegistry& registry = PluginRegistry::instance();
        QVERIFY(registry.find<WakeLockPlugin>() == nullptr);
        try {
            // No instance is registered, yet the message must still name the channel; the argument
            // supplies only the method name.
            registry.require<WakeLockPlugin>("enable");
            QFAIL("expected MissingPluginException");
        } catch (const MissingPluginException& e) {
            QCOMPARE(e.message(), QString("No implementation found for method enable on channel talvio/wakelock"));
        }
    }

    // A page shows an error after its own words ("Failed to start recording: "): the platform's
    // errors read as plain sentences, a missing service in words.
    void platformErrorsReadAsPlainSentences_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("method"); // set: no plugin answered it
        QTest::addColumn<QString>("text");
        QTest::newRow("no microphone") << "unavailable"
                                       << "No microphone is available" << QString() << "No microphone is available.";
        QTest::newRow("a sentence already") << "record_failed"
                                            << "The device is busy." << QString() << "The device is busy.";
        QTest::newRow("a question") << "error"
                                    << "Is a sound card there?" << QString() << "Is a sound card there?";
        // The shown text is trimmed, capitalised and closed with a full stop.
        QTest::newRow("lower-case, spaced") << "unavailable"
                                            << "  no time zone name " << QString() << "No time zone name.";
        // With no message to show, the text falls back on the code in brackets.
        QTest::newRow("no message") << "record_failed"
                                    << "" << QString() << "The desktop reported an error (record_failed).";
        // In rows with a method, the message column holds the channel name and the code stays
        // empty, as it is not read. The shown name comes from the part after the slash:
        // "permission_handler" becomes "Permission handler".
        QTest::newRow("no permission service") << ""
                                               << "talvio/permission_handler"
                                               << "checkPermissionStatus"
                                               << "Permission handler is not available on this computer.";
        QTest::newRow("no screenshot protection") << ""
                                                  << "com.talvio_ai_mobile/screenshot_prevention"
                                                  << "enable"
                                                  << "Screenshot prevention is not available on this computer.";
    }
    void platformErrorsReadAsPlainSentences()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, method);
        QFETCH(QString, text);
        if (method.isEmpty()) {
            const PlatformException error(code, message);
            // Only what() carries the polished sentence; message() must return its input
            // untouched, outer spaces included.
            QCOMPARE(QString::fromUtf8(error.what()), text);
            QCOMPARE(error.code(), code);
            QCOMPARE(error.message(), message);
        } else {
            // The channel is in the message, for the log.
            const MissingPluginException error(method, message);
            QCOMPARE(QString::fromUtf8(error.what()), text);
            QCOMPARE(error.code(), QStringLiteral("unimplemented"));
            QVERIFY(error.message().contains(method));
        }
    }

    void replacingAPluginKeepsItsPlace()
    {
        PluginRegistry& registry = PluginRegistry::instance();
        registry.registrarForPlugin("First").addPlugin(std::make_unique<EchoPlugin>("a"));
        registry.registrarForPlugin("Second").addPlugin(std::make_unique<EchoPlugin>("b"));
        auto replacement = std::make_unique<EchoPlugin>("a");
        // Taken before the move, which leaves the unique_ptr null; it is only compared, never
        // dereferenced.
        PlatformPlugin* expected = replacement.get();
        // Same channel "a" under another name: the new plugin takes the first slot, so the names
        // go from First, Second to Fake, Second while the channels stay a, b.
        registry.registerPlugin(std::move(replacement), "Fake");
        QCOMPARE(registry.channels(), (QStringList {"a", "b"}));
        QCOMPARE(registry.pluginNames(), (QStringList {"Fake", "Second"}));
        QCOMPARE(registry.find("a"), expected);
        // Removing "a" must leave no trace of either plugin that held it.
        registry.unregisterPlugin("a");
        QCOMPARE(registry.channels(), QStringList {"b"});
    }
};

#include "tests/support/test_registration.h"
// The moc include after this is needed because the Q_OBJECT class is defined in a source file, not
// a header.
TALVIO_TEST_GUILESS_MAIN(TestPluginRegistry)
#include "tst_plugin_registry.moc"
