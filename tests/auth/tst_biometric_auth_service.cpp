/*
 * Drives BiometricAuthService against a fake device that is registered as the biometric plugin,
 * and checks three things together: the answer, the prompts the device saw and the analytics
 * events that were tracked. The service is a single shared instance, so each test builds a Fixture
 * that sets up the store, the event queue and the plugin, and unregisters the plugin at the end.
 * Settings reach the service through the shared preferences, device behaviour through the fields
 * of the fake.
 */
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/shared_preferences.h"
#include "app/services/biometric_auth_service.h"
#include "host/plugins/unavailable_plugins.h"
#include "tests/support/fake_biometrics.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/tracked_events.h"

#include <QTest>

namespace {

// A clean store, an empty analytics queue and the fake device.
struct Fixture {
    // Declared first, so it is built before the other members and destroyed after them; the
    // destructor's unregistering also runs while it still exists.
    TestEnvironment env;
    TrackedEvents events;
    // Not owned: the registry holds the plugin. The pointer is good only while the fake stays
    // registered.
    FakeBiometrics* device = nullptr;

    Fixture()
    {
        // The raw pointer is taken before the move, because the unique_ptr is null afterwards.
        auto plugin = std::make_unique<FakeBiometrics>();
        device = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
    }
    ~Fixture() { PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(BiometricAuthPlugin::kChannel)); }

    // Writes the two keys the service reads. Without an email that key is left as it is, not
    // cleared, so on a new fixture the address is simply missing.
    void enable(bool on, const std::optional<QString>& email)
    {
        SharedPreferences::instance().setBool(QString::fromLatin1("biometric_auth_enabled"), on);
        if (email)
            SharedPreferences::instance().setString(QString::fromLatin1("biometric_user_email"), *email);
    }
};

// The same object serves all tests, so what a test needs must come from its Fixture and not from
// an earlier call.
BiometricAuthService& service()
{
    return BiometricAuthService::instance();
}

// One text for the prompt and for the "reason" of both events, so the tests also prove that the
// two agree.
const QString kPrompt = QStringLiteral("Authenticate with Biometric to sign in");

} // namespace

// Lets the test data table hold this type. It has to stand at global scope and before the first
// addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestBiometricAuthService : public QObject {
    Q_OBJECT

private slots:
    // The recall hands back the saved address only when it is switched on, the device can check,
    // the user passes and an address is saved; a prompt is shown only when the first two hold.
    void tryBiometricLogin()
    {
        // Three states: empty means the switch was never stored, which is a different case from a
        // stored false.
        QFETCH(std::optional<bool>, enabled);
        QFETCH(bool, deviceCanCheck);
        QFETCH(bool, userPasses);
        QFETCH(std::optional<QString>, savedEmail);
        QFETCH(std::optional<QString>, recalled);
        QFETCH(QStringList, tracked);
        Fixture f;
        if (enabled)
            f.enable(*enabled, savedEmail);
        f.device->canCheck = deviceCanCheck;
        f.device->passes = userPasses;

        QCOMPARE(TaskTest::waitForTask(service().tryBiometricLogin()), recalled);
        // Only the switch and the device decide about the prompt. With both true and no saved
        // address, the user is still prompted and the result is empty all the same.
        const bool prompted = enabled.value_or(false) && deviceCanCheck;
        QCOMPARE(f.device->prompts, prompted ? QStringList { kPrompt } : QStringList());
        // take() also empties the queue, so the events are kept in a list for the checks that
        // follow.
        const QList<TrackedEvents::Event> events = f.events.take();
        // Comes before the indexing below: a failed comparison leaves the test, so events[0] and
        // events[1] are read only when both events are there.
        QCOMPARE(TrackedEvents::names(events), tracked);
        if (prompted) {
            QCOMPARE(events[0].properties, (QVariantMap { { "reason", kPrompt } }));
            QCOMPARE(events[1].properties, (QVariantMap { { "success", userPasses }, { "reason", kPrompt } }));
        }
    }
    void tryBiometricLogin_data()
    {
        QTest::addColumn<std::optional<bool>>("enabled");
        QTest::addColumn<bool>("deviceCanCheck");
        QTest::addColumn<bool>("userPasses");
        QTest::addColumn<std::optional<QString>>("savedEmail");
        QTest::addColumn<std::optional<QString>>("recalled");
        QTest::addColumn<QStringList>("tracked");
        const std::optional<QString> email = QStringLiteral("ada@example.com");
        const std::optional<QString> none;
        // In the order they are tracked: the attempt before the prompt is answered, the result
        // after it.
        const QStringList both { "biometric_auth_attempt", "biometric_auth_result" };
        QTest::newRow("switch absent") << std::optional<bool>() << true << true << email << none << QStringList();
        QTest::newRow("switched off") << std::optional<bool>(false) << true << true << email << none << QStringList();
        QTest::newRow("device cannot check")
            << std::optional<bool>(true) << false << true << email << none << QStringList();
        QTest::newRow("user cancels") << std::optional<bool>(true) << true << false << email << none << both;
        // Both events are expected although nothing is recalled, so a missing address does not
        // hold back the prompt.
        QTest::newRow("no saved address") << std::optional<bool>(true) << true << true << none << none << both;
        QTest::newRow("recalled") << std::optional<bool>(true) << true << true << email << email << both;
    }

    // The prompt allows biometrics only, survives the background, shows the system's errors and
    // asks for confirmation.
    void thePromptIsBiometricOnly()
    {
        Fixture f;
        QVERIFY(TaskTest::waitForTask(service().authenticate(QStringLiteral("Confirm"))));
        // Guards first() below and shows that one call asks the device once.
        QCOMPARE(f.device->optionsSeen.size(), 1);
        const BiometricAuthOptions options = f.device->optionsSeen.first();
        QVERIFY(options.biometricOnly);
        QVERIFY(options.stickyAuth);
        QVERIFY(options.useErrorDialogs);
        QVERIFY(options.sensitiveTransaction);
    }

    // Failures of the device never raise: a failed prompt is false and tracked with its code, a
    // failing support check is false and an empty list.
    void deviceFailuresReadAsNo()
    {
        Fixture f;
        f.device->promptError = PlatformException(QStringLiteral("LockedOut"), QStringLiteral("Too many attempts"));
        QVERIFY(!TaskTest::waitForTask(service().authenticate(QStringLiteral("Confirm"))));
        const QList<TrackedEvents::Event> events = f.events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList({ "biometric_auth_attempt", "biometric_auth_error" }));
        // The exception's message goes under "error" and its code under "code"; the order of its
        // constructor arguments is the reverse.
        QCOMPARE(events[1].properties, (QVariantMap { { "error", "Too many attempts" }, { "code", "LockedOut" } }));

        // promptError is still set from above, but it no longer matters: a device whose support
        // check fails is not prompted.
        f.device->supportFails = true;
        QVERIFY(!TaskTest::waitForTask(service().isDeviceSupported()));
        QVERIFY(TaskTest::waitForTask(service().getAvailableBiometrics()).isEmpty());
        QVERIFY(!TaskTest::waitForTask(service().authenticate(QStringLiteral("Confirm"))));
        // Not even an attempt is tracked, which shows that support is checked before the first
        // event. The earlier events were already removed by take().
        QVERIFY(f.events.take().isEmpty());
    }

    // The name is "Biometric" whatever is enrolled; a stored switch of another kind reads as off.
    void plainAnswers()
    {
        Fixture f;
        const QList<BiometricType> kinds { BiometricType::fingerprint, BiometricType::face };
        QCOMPARE(TaskTest::waitForTask(service().getBiometricTypeName(kinds)), QStringLiteral("Biometric"));
        QCOMPARE(TaskTest::waitForTask(service().getBiometricTypeName({})), QStringLiteral("Biometric"));
        QVERIFY(
            TaskTest::waitForTask(service().getAvailableBiometrics()) == QList<BiometricType> { BiometricType::face });
        // Stores a string under the key that enable() writes as a bool; the read has to cope with
        // the kind and answer false.
        SharedPreferences::instance().setString(QString::fromLatin1("biometric_auth_enabled"), "yes");
        QVERIFY(!TaskTest::waitForTask(service().isBiometricEnabled()));
    }

    // This desktop has no biometrics: the recall is never offered and shows no prompt, even when
    // the store holds an address.
    void theDesktopHasNoBiometrics()
    {
        Fixture f;
        // Takes over the channel from the fake, so f.device must not be used from here on.
        PluginRegistry::instance().registerPlugin(std::make_unique<UnavailableBiometricAuth>());
        f.enable(true, QStringLiteral("ada@example.com"));
        QVERIFY(!TaskTest::waitForTask(service().isDeviceSupported()));
        QCOMPARE(TaskTest::waitForTask(service().tryBiometricLogin()), std::optional<QString>());
        QVERIFY(f.events.take().isEmpty());

        // With no plugin on the channel at all, the answer is still false and not an exception.
        // The fixture's destructor later unregisters the same channel once more.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(BiometricAuthPlugin::kChannel));
        QVERIFY(!TaskTest::waitForTask(service().authenticate(QStringLiteral("Confirm"))));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestBiometricAuthService)
#include "tst_biometric_auth_service.moc"
