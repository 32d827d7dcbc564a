/*
 * Clicks through the notification settings page with server, sign-in, push service and permission
 * service faked, and checks what the page shows, stores, logs and sends. A new fixture and
 * navigator are built for each test function and data row. A test puts its fakes and stored values
 * in place before it opens the page, because loading already depends on them. A click then runs
 * through the page's controller; its signals, the saved preferences, the recorded requests and the
 * event log show the outcome.
 */
#include "app/config/env_config.h"
#include "app/core/design/components/c_scaffold_sheet.h"
#include "app/core/design/components/c_switch.h"
#include "app/core/design/components/c_switch_list_item.h"
#include "app/features/notifications/notification_settings_screen.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_push_messaging.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;
using Controller = NotificationSettingsController;

// Answers at once instead of asking the system. The body reads the captured value with no co_await
// before it, while the closure still exists; after a suspension the closure would have to outlive
// the task.
Controller::PermissionRequest answering(bool granted)
{
    return [granted]() -> QCoro::Task<std::optional<bool>> { co_return granted; };
}

// What the desktop's permission service says: none registered, or a status.
enum class PermissionService { absent, denies, grants };

} // namespace

// Needed to carry the enum through switchingOn's data table. It stands outside the unnamed
// namespace because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(PermissionService)

class TestNotificationSettingsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<RootNavigator> m_root;
    FakePushMessaging* m_push = nullptr;

    // An empty request selects the default constructor, so the page asks for permission its own
    // way. Loading is over when this returns and rows can be read at once. If it takes more than
    // 10 s on the fixture's clock, the failure is recorded but the page is still returned.
    NotificationSettingsScreen* open(Controller::PermissionRequest request = {})
    {
        auto* screen = request ? new NotificationSettingsScreen(std::move(request)) : new NotificationSettingsScreen;
        m_root->navigator.push(screen);
        // Without a push token the load waits out the token's three attempts.
        if (!ServerTime::runUntil(
                m_f->clock, [&] { return !screen->controller()->isLoading(); }, 10'000))
            QTest::qFail("the settings did not load", __FILE__, __LINE__);
        return screen;
    }
    // Call before open(), so that the page loads with this status. Absent installs nothing, which
    // differs from denies, where a service exists and answers no.
    void permissionService(PermissionService service)
    {
        if (service != PermissionService::absent)
            FakeNotificationPermission::install()->notificationStatus
                = service == PermissionService::grants ? PermissionStatus::granted : PermissionStatus::denied;
    }
    // Topic rows are named by their preference key. Null means that the page has no such row, as
    // for a topic while the main switch is off.
    static CSwitchListItem* row(QWidget* screen, const QString& name)
    {
        return WidgetTest::find<CSwitchListItem>(screen, name);
    }
    static void flip(CSwitchListItem* row) { WidgetTest::click(row->switchControl()); }
    // Bodies in the order the server recorded them. Json is the ordered variant, so dumping a body
    // again keeps its keys as they were sent.
    QList<Json> preferenceUpdates() const
    {
        QList<Json> bodies;
        for (const RecordedRequest& r : m_f->server.requestsTo("/notifications/preferences", "PUT"))
            bodies << r.json();
        return bodies;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_root = std::make_unique<RootNavigator>();
        m_root->navigator.show();
        // The expiry is in seconds and the clock in milliseconds, hence the division; 86400 s puts
        // it one day ahead of the fixture's clock, far beyond the 10 s a wait may take.
        m_f->auth->signIn(FakeAuthClient::idTokenWithPayload(
            QStringLiteral(R"({"sub":"u-1","exp":%1})").arg(m_f->clock.nowMs() / 1000 + 86400).toUtf8()));
        m_f->server.on("POST", "/notifications/register", FakeResponse::json({ { "success", true } }));
        m_f->server.on("PUT", "/notifications/preferences", FakeResponse::json({ { "success", true } }));
    }
    void cleanup()
    {
        // The navigator and its pages go first, while the fixture's server and clock still exist.
        m_root.reset();
        m_f.reset();
    }

    // This desktop: no push token, no permission service. The page opens off with its reasons, and
    // switching on fails with the missing service's error.
    void onThisDesktopThePageStaysOff()
    {
        NotificationSettingsScreen* screen = open();
        QVERIFY(!screen->sheet()->isLoading());
        CSwitchListItem* main = row(screen, "mainSwitch");
        QVERIFY(main);
        QVERIFY(!main->switchControl()->value());
        QCOMPARE(main->subtitle(), QString("Turn on to receive notifications"));
        QVERIFY(WidgetTest::find(screen, "reasonsCard"));
        QVERIFY(
            WidgetTest::findByText(screen, "We respect your privacy and only send helpful, relevant notifications."));
        QVERIFY(!row(screen, Controller::kSessionRemindersKey));

        QSignalSpy failed(screen->controller(), &Controller::failed);
        // Drops the events logged so far, so that the count below covers the click alone.
        m_f->events.take();
        flip(main);
        QVERIFY(WidgetTest::waitFor([&] { return failed.size() == 1; }));
        // The error's own text after the page's words: the missing service in a plain sentence.
        QCOMPARE(failed.first().first().toString(),
            QString("Error enabling notifications: Permission handler is not available on this computer."));
        QVERIFY(!screen->controller()->isLoading());
        QVERIFY(!row(screen, "mainSwitch")->switchControl()->value());
        // The failure came before registration, so nothing reached the backend. The event below
        // still says enabled: it logs what the user asked for, not what came of it.
        QVERIFY(m_f->server.requestsTo("/notifications/register").isEmpty());
        const auto events = m_f->events.take("notification_toggle_changed");
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().properties,
            (QVariantMap { { "enabled", true }, { "setting", "main_toggle" }, { "source", "notification_settings" } }));
    }

    // Switching on: each way it can end, and what stays behind.
    void switchingOn_data()
    {
        // The service denies in all four rows, so the page opens off and the click means on. The
        // answer to that click comes from granted, through the request handed to the page; the
        // first row therefore succeeds although the service still denies.
        QTest::addColumn<bool>("granted");
        QTest::addColumn<PermissionService>("service");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<int>("registerStatus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("on");
        QTest::newRow("granted and registered")
            << true << PermissionService::denies << true << 200 << "Notifications enabled successfully!" << true;
        QTest::newRow("registration refused") << true << PermissionService::denies << true << 400
                                              << "Failed to register device. Please try again." << false;
        QTest::newRow("no token") << true << PermissionService::denies << false << 200
                                  << "Token not ready yet. Please try again in a moment." << false;
        QTest::newRow("refused") << false << PermissionService::denies << true << 200
                                 << "Permission denied. Please enable in device settings." << false;
    }
    void switchingOn()
    {
        QFETCH(bool, granted);
        QFETCH(PermissionService, service);
        QFETCH(bool, hasToken);
        QFETCH(int, registerStatus);
        QFETCH(QString, message);
        QFETCH(bool, on);
        m_push = FakePushMessaging::install();
        FakeLocalNotifications::install();
        if (hasToken)
            m_push->token = QStringLiteral("push-token-5");
        permissionService(service);
        // The body says error even with status 200, so the first row also shows that the status
        // decides whether registration worked, not the body.
        m_f->server.on("POST", "/notifications/register", FakeResponse::json({ { "error", "no" } }, registerStatus));
        NotificationSettingsScreen* screen = open(answering(granted));
        QSignalSpy succeeded(screen->controller(), &Controller::succeeded);
        QSignalSpy failed(screen->controller(), &Controller::failed);

        flip(row(screen, "mainSwitch"));
        // The backend answers in real time; only a missing token waits on the clock (2 s, then 4 s).
        const auto answered = [&] { return succeeded.size() + failed.size() == 1; };
        // Only the "no token" row takes the second branch: 2 s and 4 s make 6 s, within the 10 s
        // allowed. The "refused" row ends before a token matters, so real time is enough for it.
        QVERIFY(hasToken || !granted ? QTest::qWaitFor(answered) : ServerTime::runUntil(m_f->clock, answered, 10'000));
        QCOMPARE(on ? succeeded.size() : failed.size(), 1);
        QCOMPARE((on ? succeeded : failed).first().first().toString(), message);
        QVERIFY(!screen->sheet()->isLoading());
        QCOMPARE(row(screen, "mainSwitch")->switchControl()->value(), on);
        QCOMPARE(row(screen, "mainSwitch")->subtitle(),
            on ? QString("Receive helpful reminders and updates") : QString("Turn on to receive notifications"));
        // A token is kept only after registration: in the row where that is refused, push-token-5
        // exists, yet the controller holds none.
        QCOMPARE(screen->controller()->deviceToken(), on ? std::optional<QString>("push-token-5") : std::nullopt);
        // Nullopt means that nothing was stored: a failed attempt leaves the preference unset
        // instead of writing false.
        QCOMPARE(Preferences::instance().getBool("notifications_enabled"), on ? std::optional(true) : std::nullopt);
        QCOMPARE(bool(WidgetTest::find(screen, "viewDeviceToken")), on && EnvConfig::isDevelopment());
        QCOMPARE(bool(WidgetTest::find(screen, "reasonsCard")), !on);
    }

    // With the permission granted the page opens on, whatever was switched off here before; the
    // topics read back as stored; each change sends all three with the seven keys.
    void topicsAreStoredAndSent()
    {
        permissionService(PermissionService::grants);
        m_push = FakePushMessaging::install();
        FakeLocalNotifications::install();
        // The granted permission outweighs this stored false when the page opens. The flag itself
        // stays false, as notifications_enabled in the body below shows.
        Preferences::instance().saveNotificationEnabled(false);
        NotificationSettingsScreen* screen = open();
        QVERIFY(row(screen, "mainSwitch")->switchControl()->value());
        for (const char* key :
            { Controller::kSessionRemindersKey, Controller::kWeeklyInsightsKey, Controller::kImportantUpdatesKey })
            QVERIFY(row(screen, key)->switchControl()->value());
        // No token yet: no developer section.
        QVERIFY(!WidgetTest::findByText(screen, "Developer"));
        QVERIFY(!WidgetTest::find(screen, "viewDeviceToken"));

        m_f->events.take();
        flip(row(screen, Controller::kWeeklyInsightsKey));
        // The switch has turned before the request is awaited, so the display does not hang on the
        // server's answer.
        QVERIFY(!row(screen, Controller::kWeeklyInsightsKey)->switchControl()->value());
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return preferenceUpdates().size() == 1; }, 2000));
        // Compared as text, which fixes the order of the keys as well as their values. Changing
        // one topic sends the other two along with their current values.
        QCOMPARE(QByteArray::fromStdString(preferenceUpdates().first().dump()),
            QByteArray(R"({"session_reminders":true,"weekly_insights":false,"important_updates":true,)"
                       R"("min_days_between":2,"has_seen_notification_screen":false,"notification_skipped_at":null,)"
                       R"("notifications_enabled":false})"));
        QCOMPARE(Preferences::instance().getBool(Controller::kWeeklyInsightsKey), std::optional(false));
        const auto toggles = m_f->events.take("notification_toggle_changed");
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(toggles.first().properties,
            (QVariantMap {
                { "enabled", false }, { "setting", "weekly_insights" }, { "source", "notification_settings" } }));

        // The second page has a controller of its own, so the value has to come from storage and
        // not from the first page's memory.
        m_root->navigator.pop();
        NotificationSettingsScreen* again = open();
        QVERIFY(!row(again, Controller::kWeeklyInsightsKey)->switchControl()->value());
        QVERIFY(row(again, Controller::kSessionRemindersKey)->switchControl()->value());
    }

    // Switching off forgets the token and tells nobody but the preferences.
    void switchingOffIsLocal()
    {
        permissionService(PermissionService::grants);
        m_push = FakePushMessaging::install();
        m_push->token = QStringLiteral("push-token-5");
        FakeLocalNotifications::install();
        NotificationSettingsScreen* screen = open();
        QCOMPARE(bool(WidgetTest::find(screen, "viewDeviceToken")), EnvConfig::isDevelopment());
        QSignalSpy succeeded(screen->controller(), &Controller::succeeded);

        flip(row(screen, "mainSwitch"));
        // Checked without a wait: switching off finishes within the click, with no server answer
        // involved.
        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(succeeded.first().first().toString(), QString("Notifications disabled"));
        QCOMPARE(Preferences::instance().getBool("notifications_enabled"), std::optional(false));
        QCOMPARE(screen->controller()->deviceToken(), std::nullopt);
        // Lets pending events run, so that widgets being removed are gone before the lookups.
        QTest::qWait(0);
        QVERIFY(!WidgetTest::find(screen, "viewDeviceToken"));
        QVERIFY(WidgetTest::find(screen, "reasonsCard"));

        // A topic changed while off is stored but not sent.
        screen->controller()->updatePreference(Controller::kImportantUpdatesKey, false);
        // The controller is called directly because a page that is off shows no topic rows to
        // click. The wait has to come before the check: an empty list straight after the call
        // would not prove that no request follows.
        QVERIFY(ServerTime::settle());
        QVERIFY(preferenceUpdates().isEmpty());
        QCOMPARE(Preferences::instance().getBool(Controller::kImportantUpdatesKey), std::optional(false));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestNotificationSettingsScreen)
#include "tst_notification_settings_screen.moc"
