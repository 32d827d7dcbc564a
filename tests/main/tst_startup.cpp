/*
 * Starts the application's root view against in-memory stores, a fake sign-in client and a fake
 * wake lock, then checks which lines start-up logs, in what order, and what it leaves in the
 * session, the API layer and the navigator. Each test gets a new environment, clock and fakes from
 * init, adjusts stored values or a fake, and only then creates the AppView, since nothing else
 * sets the steps going. The end of start-up is seen from outside, by running the event loop until
 * the view's root widget is a MyApp.
 */
#include "app/activities/enhanced_splash_screen.h"
#include "app/api/api_base_service.h"
#include "app/auth/aws_authentication.h"
#include "app/config/env_config.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/session/user_session.h"
#include "app/main/app_view.h"
#include "app/main/my_app.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/wake_lock_plugin.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_wake_lock.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The first line that starts with each prefix, in the order the lines were logged.
QStringList inLoggedOrder(const QStringList& lines, const QStringList& prefixes)
{
    // The log drives the outer loop, so the result follows the log and not the prefix list; a
    // prefix that matches nothing is left out. Comparing the result with the list therefore
    // catches both a swapped and an absent step. With prefixes A, B and the lines B1, A1, B2 the
    // result is B, A.
    QStringList found;
    for (const QString& line : lines) {
        for (const QString& prefix : prefixes) {
            if (line.startsWith(prefix) && !found.contains(prefix)) {
                found << prefix;
                break;
            }
        }
    }
    return found;
}

MyApp* rootApp(const AppView& view)
{
    // The cast gives null for a missing root widget and also for the backdrop shown while the
    // steps run, so a non-null result means that start-up is over.
    return qobject_cast<MyApp*>(view.rootWidget());
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    // Borrowed: init moves the owning pointer into the plugin registry and keeps this one to set
    // up and read the fake.
    FakeAuthClient* m_auth = nullptr;
    FakeWakeLock* m_wakelock = nullptr;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<VirtualClock>();
        auto auth = std::make_unique<FakeAuthClient>();
        m_auth = auth.get();
        PluginRegistry::instance().registerPlugin(std::move(auth));
        m_wakelock = FakeWakeLock::install();
    }
    void cleanup()
    {
        // Torn down in the reverse of the order in init.
        m_clock.reset();
        m_env.reset();
    }

    void mainRunsItsStepsInOrderThenTheRootView()
    {
        // Stored before the view exists, because start-up reads these values; they come back below
        // as the held token, the user id, the premium flag and the language.
        m_env->secureStore().values.insert(QStringLiteral("user_token"), QStringLiteral("stored-token"));
        m_env->preferences().setValue(QStringLiteral("user_id"), QStringLiteral("u-7"));
        m_env->preferences().setValue(QStringLiteral("is_premium_user"), true);
        m_env->preferences().setValue(QStringLiteral("selected_language"), QStringLiteral("ko"));
        LogCapture log;
        AppView view;
        QVERIFY(QTest::qWaitFor([&] { return rootApp(view) != nullptr; }));

        // These are prefixes, so a line with a varying tail, such as the time zone, can be listed
        // without it. The last two entries show the view built with en first and again with ko.
        const QStringList order {
            "[SystemChrome] No status bar",
            "🔔 Skipping Firebase initialization at startup to prevent permission prompts",
            "🚀 [main] StorageService initialized",
            "🚀 [main] FeatureFlags loaded",
            "=== EnvConfig ===",
            "=================",
            "🚀 [main] Build: " + EnvConfig::buildEnvironment(),
            "🚀 [main] Time zone: ",
            "🚀 [main] Install id loaded",
            "🚀 [main] Stream version: v3",
            "🚀 [main] LoadingStateManager created",
            "🚀 [main] Saved language: ko",
            "✅ [main] Cognito client configured",
            "[SystemChrome] No orientation lock",
            "🚀 [main] Wakelock enabled",
            "🚀 [main] Session loaded",
            "🚀 [main] Running MyApp",
            "📊 Skipping Mixpanel initialization on macOS platform",
            "📊 Skipping Adjust initialization on macOS platform",
            "[DeepLink] Initializing deep link service...",
            "🌍 Consumer: Building with locale: en",
            "🌍 Consumer: Building with locale: ko",
        };
        QCOMPARE(inLoggedOrder(log.lines(), order), order);
        // A failed step does not stop start-up, so it has to be looked for in the log.
        QVERIFY2(log.linesStartingWith("❌ [main]").isEmpty(), qPrintable(log.linesStartingWith("❌ [main]").join("\n")));

        // What the steps left behind.
        QCOMPARE(m_auth->configuration, std::optional<QString>(amplifyconfig()));
        QVERIFY(m_wakelock->enabled());
        QVERIFY(ApiBaseService::deviceId.has_value());
        QCOMPARE(UserSession::instance().heldToken(), std::optional<QString>("stored-token"));
        QCOMPARE(UserSession::instance().heldUserId(), std::optional<QString>("u-7"));
        QVERIFY(UserSession::instance().isPremium());
        MyApp* app = rootApp(view);
        QCOMPARE(app->languageCode(), QString("ko"));
        QCOMPARE(app->resolvedLanguageCode(), QString("ko"));
        QCOMPARE(AppNavigator::state(), &app->navigator());
        QVERIFY(qobject_cast<EnhancedSplashScreen*>(app->navigator().currentScreen()));
    }

    // The window shows the splash's magenta at once; the root view follows when the steps are done.
    void theFirstFrameDoesNotWaitForTheSteps()
    {
        // An open completion holds up the wake lock step, and with it the root view, until the
        // test completes it.
        m_wakelock->hold = Completion();
        AppView view;
        QSignalSpy started(&view, &AppView::started);
        QVERIFY(started.wait());
        QVERIFY(view.rootWidget());
        QCOMPARE(view.rootWidget()->objectName(), QString("launchBackdrop"));
        QCOMPARE(view.rootWidget()->palette().color(QPalette::Window), QColor(0xFFB8205B));
        QTest::qWait(50);
        QVERIFY(!rootApp(view));

        m_wakelock->hold->complete();
        QVERIFY(QTest::qWaitFor([&] { return rootApp(view) != nullptr; }));
    }

    void aFailingStepIsLoggedAndStartUpGoesOn()
    {
        // Without a plugin on its channel the wake lock step fails, while the configuration set
        // next sends the Cognito step down its "already configured" path, which must leave the {}
        // untouched.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(WakeLockPlugin::kChannel));
        m_auth->configuration = QStringLiteral("{}");
        LogCapture log;
        AppView view;
        QVERIFY(QTest::qWaitFor([&] { return rootApp(view) != nullptr; }));
        QCOMPARE(log.linesStartingWith("❌ [main] Wakelock failed: ").size(), 1);
        QVERIFY(log.lines().contains("ℹ️ [main] Cognito client already configured"));
        QCOMPARE(m_auth->configuration, std::optional<QString>("{}"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
