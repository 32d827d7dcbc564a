/*
 * Runs the notification permission controller, its screen and one backdrop function against a fake
 * server, a hand-driven clock and an event recorder. Controller cases await enable() or skip(),
 * then read back the outcome, the stored flags, the tracked events and the requests sent. Screen
 * cases push the widget on a RootNavigator, click or advance the clock, and look at which screen
 * is current and how deep the stack is. Each case gets its own ApiTestFixture from init(), and
 * timed waits in the code under test end when the case advances that fixture's clock.
 */
#include "app/features/account/notification_backdrop.h"
#include "app/features/account/notification_permission_controller.h"
#include "app/features/account/notification_permission_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/preferences.h"
#include "app/widgets/modals/base_dialog.h"
#include "host/plugins/unavailable_plugins.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_push_messaging.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QAbstractButton>
#include <QTest>

#include <stdexcept>

namespace {

using Controller = NotificationPermissionController;
using Outcome = Controller::Outcome;
using Json = nlohmann::ordered_json;

// What the permission request answers in a case.
enum class Answer { yes, no, none, raises };

// The capture lives in the returned callable, not in the coroutine frame, so a body that suspended
// would need the callable kept alive. This one has no co_await and QCoro tasks start eagerly, so
// the answer is read before the call returns.
Controller::PermissionRequest answering(Answer answer)
{
    return [answer]() -> QCoro::Task<std::optional<bool>> {
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // task is awaited, not at the call.
        if (answer == Answer::raises)
            throw std::runtime_error("notification service down");
        // An empty optional is a third answer, apart from false. Spelling out the optional type
        // gives the branches a common type.
        co_return answer == Answer::yes ? std::optional<bool>(true)
            : answer == Answer::no      ? std::optional<bool>(false)
                                        : std::nullopt;
    };
}

// An entry that was never written comes back as nullopt, which the cases keep apart from a stored
// false.
std::optional<bool> flag(const char* key)
{
    return Preferences::instance().getBool(QString::fromLatin1(key));
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(Answer)

class TestNotificationPermissionScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Made anew for each case with 3600 seconds to live. The same string is stored, signed in with
    // and compared with the Authorization header.
    QString m_rawToken;

    // Call this before the controller runs: it sets up the PUT route as well as the two entries
    // the controller needs for sending.
    void storeBackendCredentials()
    {
        Preferences::instance().setString(QStringLiteral("user_id"), QStringLiteral("user-7"));
        Preferences::instance().setString(QStringLiteral("authToken"), m_rawToken);
        m_f->server.on("PUT", "/notifications/preferences", FakeResponse::json({ { "ok", true } }));
    }
    // The bodies keep their key order because Json is the ordered type; the exact text comparison
    // in theBackendHearsWhereItCan() depends on that.
    QList<Json> sentPreferences() const
    {
        QList<Json> bodies;
        for (const RecordedRequest& r : m_f->server.requestsTo(QStringLiteral("/notifications/preferences"), "PUT"))
            bodies << r.json();
        return bodies;
    }

private slots:
    // Qt Test calls this before each data row too. The rows need it: "denied" expects nullopt for
    // keys that "granted" has just set to true.
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_rawToken = FakeAuthClient::idTokenExpiringIn(3600);
    }
    void cleanup() { m_f.reset(); }

    // Each outcome and the local flags it leaves (the page's own "seen" flag is set on leaving).
    void theOutcomesLeaveTheirFlags_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("enabled");
        // True where enable() itself marks the screen as seen; after a grant the flag is not yet
        // true when enable() returns.
        QTest::addColumn<bool>("seenBeforeLeaving");
        QTest::addColumn<QString>("event");
        QTest::newRow("granted") << Answer::yes << int(Outcome::granted) << true << false
                                 << "notification_permission_granted";
        QTest::newRow("denied") << Answer::no << int(Outcome::denied) << false << true
                                << "notification_permission_denied";
        // A request that ends without an answer counts as a refusal, so this row expects the same
        // as "denied".
        QTest::newRow("no answer") << Answer::none << int(Outcome::denied) << false << true
                                   << "notification_permission_denied";
    }
    void theOutcomesLeaveTheirFlags()
    {
        QFETCH(Answer, answer);
        QFETCH(int, outcome);
        QFETCH(bool, enabled);
        QFETCH(bool, seenBeforeLeaving);
        QFETCH(QString, event);
        Controller controller(true, answering(answer));
        // The task is started, not awaited, because its wait for a push token runs on the
        // fixture's clock. Finishing it before the advance could wait for time that does not pass.
        auto running = TaskTest::start(controller.enable());
        m_f->clock.advance(Controller::kPushTokenWaitMs);
        QCOMPARE(int(running.finish()), outcome);
        QCOMPARE(flag(Controller::kPermissionAskedKey), std::optional<bool>(true));
        QCOMPARE(flag(Controller::kNotificationsEnabledKey), std::optional<bool>(enabled));
        // value_or(false) treats an unset flag and a stored false alike, so the granted row
        // accepts either.
        QCOMPARE(flag(Controller::kHasSeenScreenKey).value_or(false), seenBeforeLeaving);
        // A refusal leaves these four unwritten instead of storing false. So
        // "notificationsEnabled" is a different entry from kNotificationsEnabledKey, which a
        // refusal does set to false.
        for (const char* key : { "notificationsEnabled", "sessionReminders", "progressAlerts", "personalInsights" })
            QCOMPARE(flag(key), enabled ? std::optional<bool>(true) : std::nullopt);
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("frequency")), std::nullopt);
        // The lists are compared in order: the request is tracked before its result, and nothing
        // else is tracked.
        const QStringList names = TrackedEvents::names(m_f->events.take());
        QCOMPARE(names, (QStringList { "notification_permission_requested", event }));
        // Nothing is sent without both raw entries.
        QCOMPARE(m_f->server.requestCount(), 0);
    }

    void aSkipLeavesItsFlags()
    {
        // The request would answer yes, so the false stored below shows that skip() does not act
        // on it. The constructor's first argument comes back as the event's from_onboarding.
        Controller controller(false, answering(Answer::yes));
        TaskTest::waitForTask(controller.skip());
        QCOMPARE(flag(Controller::kPermissionAskedKey), std::optional<bool>(true));
        QCOMPARE(flag(Controller::kNotificationsEnabledKey), std::optional<bool>(false));
        const auto events = m_f->events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList { "notification_permission_skipped" });
        QCOMPARE(events[0].properties.value("from_onboarding"), QVariant(false));
    }

    void aFailedRequestIsReported()
    {
        Controller controller(true, answering(Answer::raises));
        // The exception turns into an outcome instead of reaching the caller. No clock advance is
        // needed, since the failure ends enable() before the token wait.
        QCOMPARE(int(TaskTest::waitForTask(controller.enable())), int(Outcome::failed));
        // Unlike a refusal, a failure does not count as having asked.
        QCOMPARE(flag(Controller::kPermissionAskedKey), std::nullopt);
        const auto errors = m_f->events.take(QStringLiteral("notification_permission_error"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].properties.value("error").toString(), QStringLiteral("notification service down"));
    }

    // With a user id and a token stored raw, the backend hears of a grant and of a skip.
    void theBackendHearsWhereItCan()
    {
        storeBackendCredentials();
        Controller granted(true, answering(Answer::yes));
        auto running = TaskTest::start(granted.enable());
        m_f->clock.advance(Controller::kPushTokenWaitMs);
        QCOMPARE(int(running.finish()), int(Outcome::granted));
        // The temporary controller lives to the end of the full expression, so it outlasts the
        // task that waitForTask() runs. Its request comes second, which the indexes below rely on.
        TaskTest::waitForTask(Controller(true).skip());
        const QList<Json> sent = sentPreferences();
        QCOMPARE(sent.size(), 2);
        // A grant asks for 2 days between messages and a null skip time; the skip below sends 30
        // days and a time as text.
        QCOMPARE(sent[0].dump(),
            R"({"session_reminders":true,"weekly_insights":true,"important_updates":true,"min_days_between":2,)"
            R"("has_seen_notification_screen":true,"notification_skipped_at":null,"notifications_enabled":true})");
        // Each fallback differs from the expected value (0 against 30, true against false), so a
        // missing key fails the check as well.
        QCOMPARE(sent[1].value("min_days_between", 0), 30);
        QCOMPARE(sent[1].value("session_reminders", true), false);
        QCOMPARE(sent[1].value("notifications_enabled", true), false);
        QVERIFY(sent[1]["notification_skipped_at"].is_string());
        const RecordedRequest request = m_f->server.requestsTo(QStringLiteral("/notifications/preferences")).first();
        QCOMPARE(request.header("Authorization"), "Bearer " + m_rawToken.toUtf8());
    }

    // Both ways of declining end on the main shell as the only route.
    void decliningOpensTheShell_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Skip") << "skipButton";
        QTest::newRow("Maybe Later") << "maybeLaterButton";
    }
    void decliningOpensTheShell()
    {
        QFETCH(QString, button);
        RootNavigator root;
        root.navigator.push(new NotificationPermissionScreen(true));
        root.navigator.show();
        WidgetTest::click(WidgetTest::find(root.navigator.currentScreen(), button));
        // Declining finishes asynchronously, so the shell is polled for instead of being expected
        // right after the click.
        QVERIFY(
            WidgetTest::waitFor([&root] { return dynamic_cast<ChatHomeWrapper*>(root.navigator.currentScreen()); }));
        // A depth of 1 means that the shell took the place of the permission screen and was not
        // pushed on top of it.
        QCOMPARE(root.navigator.depth(), 1);
        auto* shell = dynamic_cast<ChatHomeWrapper*>(root.navigator.currentScreen());
        QVERIFY(!shell->initialMessage);
        QCOMPARE(flag(Controller::kHasSeenScreenKey), std::optional<bool>(true));
        QCOMPARE(flag(Controller::kNotificationsEnabledKey), std::optional<bool>(false));
    }

    // This desktop answers no: the denied dialog, and OK leads on to the shell.
    void aDeniedPermissionExplainsThenLeaves()
    {
        RootNavigator root;
        auto* screen = new NotificationPermissionScreen(true);
        root.navigator.push(screen);
        root.navigator.show();
        WidgetTest::click(WidgetTest::find(screen, QStringLiteral("enableButton")));
        QWidget* dialog = nullptr;
        // The assignment inside the condition is meant: it keeps the found dialog for the steps
        // below, and a null pointer ends the poll as false. findChild() looks through all
        // descendants of the navigator.
        QVERIFY(WidgetTest::waitFor([&] { return (dialog = root.navigator.findChild<BaseDialog*>()); }));
        QVERIFY(WidgetTest::findByText(dialog, QStringLiteral("Permission Denied")));
        // Loading has ended and the refusal is stored while the dialog is still open, before OK is
        // clicked.
        QVERIFY(!screen->isLoading());
        QCOMPARE(flag(Controller::kNotificationsEnabledKey), std::optional<bool>(false));
        WidgetTest::click(WidgetTest::findByText(dialog, QStringLiteral("OK")));
        QVERIFY(
            WidgetTest::waitFor([&root] { return dynamic_cast<ChatHomeWrapper*>(root.navigator.currentScreen()); }));
        QCOMPARE(root.navigator.depth(), 1);
    }

    // Notifications already authorised by the push service: the three flags are set and the shell
    // replaces the screen 300 ms later without a tap. Any other status (this desktop's push layer
    // reports "not determined") leaves the screen as it is.
    void anAuthorisedPermissionLeavesByItself_data()
    {
        QTest::addColumn<QString>("push");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("authorised") << "authorized" << true;
        QTest::newRow("denied") << "denied" << false;
        QTest::newRow("provisional") << "provisional" << false;
        QTest::newRow("this desktop: not determined") << "desktop" << false;
    }
    void anAuthorisedPermissionLeavesByItself()
    {
        QFETCH(QString, push);
        QFETCH(bool, leaves);
        // Whoever reaches this screen is signed in, so the shell it leaves for stays.
        m_f->auth->signIn(m_rawToken);
        // The plugins have to be in place before the screen exists, because the screen asks for
        // the status without a tap.
        if (push == QLatin1String("desktop")) {
            PluginRegistry::instance().registerPlugin(std::make_unique<UnavailableFirebaseCore>());
            PluginRegistry::instance().registerPlugin(std::make_unique<UnavailablePushMessaging>());
        } else {
            FakePushMessaging* fake = FakePushMessaging::install();
            fake->authorizationStatus = push == QLatin1String("authorized") ? AuthorizationStatus::authorized
                : push == QLatin1String("denied")                           ? AuthorizationStatus::denied
                                                                            : AuthorizationStatus::provisional;
        }
        RootNavigator root;
        auto* screen = new NotificationPermissionScreen(true);
        root.navigator.push(screen);
        root.navigator.show();
        // Lets the status check that the screen started run to its end. The flags are written at
        // this point, ahead of the delayed leave.
        QCoreApplication::processEvents();
        QCOMPARE(flag(Controller::kPermissionAskedKey).has_value(), leaves);
        // Tests both sides of the limit: at 299 of the 300 ms the screen is still current, and the
        // last millisecond replaces it.
        m_f->clock.advance(NotificationPermissionScreen::kLeaveWhenAuthorisedMs - 1);
        QCOMPARE(root.navigator.currentScreen(), screen);
        m_f->clock.advance(1);
        if (leaves) {
            QVERIFY(dynamic_cast<ChatHomeWrapper*>(root.navigator.currentScreen()));
            QCOMPARE(root.navigator.depth(), 1);
        } else {
            QCOMPARE(root.navigator.currentScreen(), screen);
        }
        const std::optional<bool> expected = leaves ? std::optional<bool>(true) : std::nullopt;
        QCOMPARE(flag(Controller::kPermissionAskedKey), expected);
        QCOMPARE(flag(Controller::kNotificationsEnabledKey), expected);
        QCOMPARE(flag(Controller::kHasSeenScreenKey), expected);
    }

    // The sample banner is there from the start and goes about 5.5 s later; a page closed before
    // then leaves nothing pending.
    void theSampleBannerComesAndGoes()
    {
        // The navigator is not shown in this case, so the banner's state has to follow from the
        // push and the clock alone.
        RootNavigator root;
        auto* screen = new NotificationPermissionScreen(false);
        root.navigator.push(screen);
        QVERIFY(screen->isBannerVisible());
        const qint64 hideAt = NotificationPermissionScreen::kBannerShowMs + NotificationPermissionScreen::kBannerHideMs;
        m_f->clock.advance(hideAt - 1);
        QVERIFY(screen->isBannerVisible());
        m_f->clock.advance(1);
        QVERIFY(!screen->isBannerVisible());

        auto* early = new NotificationPermissionScreen(false);
        root.navigator.push(early);
        m_f->clock.advance(100);
        // pop() leaves the page alive here and the case deletes it. The advance after that passes
        // the full banner time, so a callback still pending would run on a deleted page.
        root.navigator.pop();
        delete early;
        m_f->clock.advance(hideAt);
    }

    void aParticleFadesInAndOut_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("alpha");
        // With a peak of 0.2, alpha rises over the first tenth (0.05 / 0.1 * 0.2 = 0.1), holds,
        // and falls over the last fifth (at 0.999: 0.001 / 0.2 * 0.2 = 0.001).
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("half way in") << 0.05 << 0.1;
        QTest::newRow("in") << 0.1 << 0.2;
        QTest::newRow("held") << 0.8 << 0.2;
        QTest::newRow("half way out") << 0.9 << 0.1;
        QTest::newRow("nearly gone") << 0.999 << 0.001;
    }
    void aParticleFadesInAndOut()
    {
        QFETCH(double, progress);
        QFETCH(double, alpha);
        // An absolute tolerance is used because these fractions are not exact in binary and a
        // relative comparison breaks down near the expected 0.0.
        QVERIFY(qAbs(NotificationBackdrop::particleAlpha(progress, 0.2) - alpha) < 1e-9);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestNotificationPermissionScreen)
#include "tst_notification_permission_screen.moc"
