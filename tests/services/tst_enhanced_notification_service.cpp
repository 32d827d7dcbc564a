/*
 * Drives the notification service through fake push, local-notification, auth and HTTP back ends,
 * and checks what reaches the server, the screen, the log, the analytics events and the tap
 * callbacks. Before a test or data row, init() builds a new fixture and installs the fakes; the
 * test then calls initialize(), so that the service listens to them, and feeds in a push or a tap.
 * Tap callbacks are static members of the service, so the helpers point them at one shared list of
 * text lines and empty them again afterwards. Tests drain the events recorded during set-up before
 * acting, which lets them compare exact lists rather than search for a match.
 */
#include "app/core/session/user_session.h"
#include "app/platform/platform_exception.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_push_messaging.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QJsonDocument>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;
using Service = EnhancedNotificationService;

Service& notifications()
{
    return Service::instance();
}

// The default arguments give a push with a visible part. Passing std::nullopt for both gives a
// data-only push, which the service treats differently: it then has only the data map to take a
// title and body from.
RemoteMessage pushOf(const QVariantMap& data, std::optional<QString> title = QStringLiteral("Talvio"),
    std::optional<QString> body = QStringLiteral("Hello"))
{
    // The counter lives as long as the process, so ids run on across tests: the first push is m-1,
    // the next m-2. A test that checks an id must therefore compare with the messageId of the
    // message it built, not with a fixed text.
    static int sent = 0;
    return RemoteMessage { QStringLiteral("m-%1").arg(++sent), data, std::move(title), std::move(body) };
}

QVariantMap typed(const char* type)
{
    return { { QStringLiteral("type"), QString::fromLatin1(type) } };
}

// Everything the tap callbacks were asked to open, one line per call.
QStringList& opened()
{
    // A function-local static lets the callbacks reach the list without capturing anything, so
    // they hold no pointer to a test object that may be gone. The reference returned is to the
    // list itself, so clear() and << change what the next caller sees.
    static QStringList calls;
    return calls;
}

// Clears the list before setting the callbacks, so lines left by an earlier row cannot satisfy or
// spoil the next comparison.
void setEveryTapCallback()
{
    opened().clear();
    Service::onDmNotificationTap = [](const QString& channel, const QString& sender, const QString& name) {
        // The brackets make an empty name visible. With channel c-7, sender u-3 and no name the
        // line is "dm c-7 u-3 []"; with no sender either it is "dm c-7  []", with two spaces.
        // Expected values in the data tables must keep that spacing.
        opened() << QStringLiteral("dm %1 %2 [%3]").arg(channel, sender, name);
    };
    Service::onPartyInviteTap = [](const QString& party) { opened() << "party " + party; };
    Service::onFriendRequestTap = [] { opened() << "friend requests"; };
    Service::onFriendAcceptedTap = [](const QString& user) { opened() << "friend accepted " + user; };
    Service::onCoinsNotificationTap = [] { opened() << "coins"; };
    Service::onEngagementTap = [](const QString& screen) { opened() << "engagement " + screen; };
    Service::onMissedCallTap = [](const QString& user, const QString& name) {
        opened() << QStringLiteral("missed call %1 [%2]").arg(user, name);
    };
    Service::onSurgeOnlineTap = [] { opened() << "surge"; };
    Service::onMatchFoundPush = [](const QString& room, const std::optional<QString>& custom) {
        // Absent and empty custom ids must stay distinguishable: no value gives "[none]", an empty
        // string gives "[]".
        opened() << QStringLiteral("match %1 [%2]").arg(room, custom.value_or(QStringLiteral("none")));
    };
}

// The service's behaviour depends on whether a callback is set, not only on what it does: a match
// push is shown as a notification when onMatchFoundPush is empty. A callback left over from one
// test would therefore change the results of another. A callback added to the service needs a line
// here and in setEveryTapCallback().
void clearEveryTapCallback()
{
    Service::onDmNotificationTap = {};
    Service::onPartyInviteTap = {};
    Service::onFriendRequestTap = {};
    Service::onFriendAcceptedTap = {};
    Service::onCoinsNotificationTap = {};
    Service::onEngagementTap = {};
    Service::onMissedCallTap = {};
    Service::onSurgeOnlineTap = {};
    Service::onMatchFoundPush = {};
}

} // namespace

// Qt Test runs the private slots in order and calls init() and cleanup() around each data row, not
// just around each function. A slot whose name ends in _data supplies the rows for the slot of the
// same name, and the column names must match the QFETCH names exactly.
class TestEnhancedNotificationService : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Both pointers are set by init() and are never deleted by this class. They are valid only
    // between init() and cleanup().
    FakePushMessaging* m_push = nullptr;
    FakeLocalNotifications* m_local = nullptr;

    void signIn()
    {
        // The expiry is in seconds while the clock counts milliseconds, hence the division. It is
        // set one day (86400 s) ahead of the fixture's clock: at 1,000,000 ms the token would
        // expire at 1000 + 86400 = 87400. The sub value u-1 is the user_id that the events are
        // later expected to carry.
        m_f->auth->signIn(FakeAuthClient::idTokenWithPayload(
            QStringLiteral(R"({"sub":"u-1","exp":%1})").arg(m_f->clock.nowMs() / 1000 + 86400).toUtf8()));
    }
    // Waits for the task to finish, so a test may emit a signal or tap right after it. Calling it
    // more than once in a test is allowed, and some tests do so on purpose.
    void initialize() { TaskTest::waitForTask(notifications().initialize()); }
    // Counts from the start of the test, not from the previous call, so expected sizes grow as a
    // test goes on.
    QList<RecordedRequest> registrations() const { return m_f->server.requestsTo("/notifications/register", "POST"); }
    // The one notification shown since the last call, or none.
    std::optional<LocalNotification> takeShown()
    {
        // Displaying is not finished when the emit returns, so one pass of the event loop is
        // needed before the list is read.
        QTest::qWait(0);
        if (m_local->shown.isEmpty())
            return std::nullopt;
        const LocalNotification last = m_local->shown.takeLast();
        // takeLast() has already removed one entry, so anything left means that more than one
        // notification was shown. That case returns none as well, and the caller's QVERIFY then
        // fails: a double display counts as an error, not as a success.
        return m_local->shown.isEmpty() ? std::optional(last) : std::nullopt;
    }

private slots:
    void init()
    {
        // The fixture comes first because the routes below are registered on its server. The fakes
        // must also be in place before any test calls initialize().
        m_f = std::make_unique<ApiTestFixture>();
        m_push = FakePushMessaging::install();
        m_local = FakeLocalNotifications::install();
        // These are default answers that accept the request. A test that needs a refusal registers
        // the same method and path again, and the later answer is the one used.
        m_f->server.on("POST", "/notifications/register", FakeResponse::json({ { "success", true } }));
        m_f->server.on("PUT", "/notifications/preferences", FakeResponse::json({ { "success", true } }));
        setEveryTapCallback();
    }
    void cleanup()
    {
        // Qt Test calls cleanup() after a failed check too, so the static callbacks are emptied
        // even when a test function returns early.
        clearEveryTapCallback();
        m_f.reset();
    }

    // Start-up registration: the body, the event, and the token kept out of the log.
    void startUpRegistersThePushToken_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariantMap>("properties");
        QTest::newRow("accepted") << 200 << "device_registered_for_push"
                                  << QVariantMap { { "platform", "macos" }, { "success", true } };
        QTest::newRow("refused") << 422 << "device_registration_failed"
                                 << QVariantMap { { "platform", "macos" }, { "error", "Unknown device" } };
    }
    void startUpRegistersThePushToken()
    {
        QFETCH(int, status);
        QFETCH(QString, event);
        QFETCH(QVariantMap, properties);
        // Both rows send the same body, error text included, so the status alone decides between
        // success and failure. With 200 the error field is ignored; with 422 its text becomes the
        // error property of the event.
        m_f->server.on(
            "POST", "/notifications/register", FakeResponse::json({ { "error", "Unknown device" } }, status));
        signIn();
        // The token must be set before messaging is initialized, because that step asks for it and
        // registers it.
        m_push->token = QStringLiteral("push-token-123");
        LogCapture log;
        initialize();
        // Drops the events of the general initialization, so that the exact comparison below sees
        // only what setting up messaging tracks.
        m_f->events.take();
        TaskTest::waitForTask(notifications().initializeFirebaseMessaging());

        QCOMPARE(registrations().size(), 1);
        const Json body = registrations().first().json();
        QCOMPARE(body["deviceToken"].get<QString>(), QString("push-token-123"));
        QCOMPARE(body["platform"].get<QString>(), QString("macos"));
        // The device id has no fixed expected value here; the check is only that it is a string
        // with something in it.
        QVERIFY(body["device_id"].is_string() && !body["device_id"].get<std::string>().empty());
        QVERIFY(registrations().first().header("Authorization").startsWith("Bearer "));
        const auto events = m_f->events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList { event });
        QCOMPARE(events.first().properties, properties);
        // Two overlapping fragments are searched for so that a shortened token is caught as well:
        // a line holding only the start, such as "push-token...", matches the first, and one
        // holding only the end, such as "...token-123", matches the second.
        QVERIFY(log.lines().filter("push-token").isEmpty());
        QVERIFY(log.lines().filter("token-123").isEmpty());
    }

    // Without a signed-in user nothing is sent and nothing tracked: an empty user id or token
    // counts as none.
    void registrationNeedsCredentials_data()
    {
        // Null and empty strings mean different things in these columns. QString() is null and
        // tells the test to save nothing, while "" arrives as an empty but non-null string and is
        // saved as an empty value. Replacing one by the other would silently change which case is
        // tested.
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("nobody") << QString() << QString() << false;
        QTest::newRow("empty user id") << "" << QString() << true;
        QTest::newRow("empty token") << "u-1"
                                     << "" << false;
    }
    void registrationNeedsCredentials()
    {
        QFETCH(QString, userId);
        QFETCH(QString, token);
        QFETCH(bool, signedIn);
        if (!userId.isNull())
            UserSession::instance().saveUserId(userId);
        if (!token.isNull())
            TaskTest::waitForTask(UserSession::instance().saveToken(token));
        // The sub claim is empty here, unlike in signIn(), to match the empty user id saved above.
        // The row thus has a valid session but no usable id.
        if (signedIn)
            m_f->auth->signIn(FakeAuthClient::idTokenWithPayload(
                QStringLiteral(R"({"sub":"","exp":%1})").arg(m_f->clock.nowMs() / 1000 + 86400).toUtf8()));
        // A push token is available in every row, so the missing credentials are the only reason
        // left for not registering.
        m_push->token = QStringLiteral("push-token-1");
        LogCapture log;
        initialize();
        m_f->events.take();
        TaskTest::waitForTask(notifications().initializeFirebaseMessaging());
        // The log line proves that the service reached the credentials check and stopped there.
        // Without it, the two empty results below would also pass if messaging had never been set
        // up.
        QVERIFY(log.lines().contains("⚠️ Missing credentials for device registration"));
        QVERIFY(registrations().isEmpty());
        QVERIFY(m_f->events.take().isEmpty());
    }

    // A token refresh registers again, once however often messaging was set up.
    void aRefreshedTokenIsRegisteredOnce()
    {
        signIn();
        m_push->token = QStringLiteral("push-token-1");
        LogCapture log;
        initialize();
        // Each explicit set-up registers the current token, so two calls give two requests. What
        // must not double is the listener for refreshed tokens.
        TaskTest::waitForTask(notifications().initializeFirebaseMessaging());
        TaskTest::waitForTask(notifications().initializeFirebaseMessaging());
        QCOMPARE(registrations().size(), 2);
        emit m_push->tokenRefreshed(QStringLiteral("push-token-2"));
        // Nothing returns a task for work started by a signal, so the test has to wait for the
        // request to arrive. Settling afterwards gives a second request time to show up: a
        // listener connected twice would bring the total to 4 instead of 3.
        QVERIFY(QTest::qWaitFor([&] { return registrations().size() == 3; }));
        QVERIFY(ServerTime::settle());
        QCOMPARE(registrations().size(), 3);
        QCOMPARE(registrations().last().json()["deviceToken"].get<QString>(), QString("push-token-2"));
        QVERIFY(log.lines().filter("push-token").isEmpty());
    }

    void registerDeviceStoresItsKeysOnlyWhenAccepted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << 200 << true;
        QTest::newRow("refused") << 400 << false;
    }
    void registerDeviceStoresItsKeysOnlyWhenAccepted()
    {
        QFETCH(int, status);
        QFETCH(bool, accepted);
        // As the answer differs only in its status, the stored keys show that acceptance is judged
        // by the status and not by the body.
        m_f->server.on("POST", "/notifications/register", FakeResponse::json({ { "error", "no" } }, status));
        signIn();
        m_push->token = QStringLiteral("push-token-7");
        initialize();
        m_f->events.take();

        QCOMPARE(TaskTest::waitForTask(notifications().registerDevice()), accepted);
        Preferences& preferences = Preferences::instance();
        // A refused registration must leave the keys absent, not stored as an empty text or false;
        // std::nullopt tells these cases apart.
        QCOMPARE(
            preferences.getString("device_token"), accepted ? std::optional<QString>("push-token-7") : std::nullopt);
        QCOMPARE(preferences.getString("device_platform"), accepted ? std::optional<QString>("macos") : std::nullopt);
        QCOMPARE(preferences.getBool("notifications_enabled"), accepted ? std::optional(true) : std::nullopt);
        const auto events = m_f->events.take("notification_device_registered");
        // The size is compared before first() is called, because a failed QCOMPARE returns from
        // the function and so first() is not reached on an empty list.
        QCOMPARE(events.size(), accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(events.first().properties, (QVariantMap { { "platform", "macos" }, { "user_id", "u-1" } }));
    }

    // Three attempts, waits of 2 s and 4 s; the last attempt ends it.
    void noTokenAfterThreeAttemptsAndSixSeconds()
    {
        initialize();
        LogCapture log;
        // The task is started but not awaited, since its pauses run on the fixture's clock, which
        // moves only when the test advances it. The first request is made at once, before any time
        // passes.
        TaskTest::Running<std::optional<QString>> asking(notifications().getDeviceToken());
        QCOMPARE(m_push->tokenRequests, 1);
        // Each wait is tested on both sides of its limit. After 1999 ms there is still one
        // request, and at 2000 ms the second goes out. Another 3999 ms brings the total to 5999
        // with the task still running, and at 6000 ms the third request is made.
        m_f->clock.advance(1999);
        QCOMPARE(m_push->tokenRequests, 1);
        m_f->clock.advance(1);
        QCOMPARE(m_push->tokenRequests, 2);
        m_f->clock.advance(3999);
        QVERIFY(!asking.done());
        m_f->clock.advance(1);
        // Only the event loop runs here; the clock stays at 6000 ms. If the service paused again
        // after the third attempt, the task would not finish and this check would fail.
        QVERIFY(QTest::qWaitFor([&] { return asking.done(); }));
        QCOMPARE(m_push->tokenRequests, 3);
        QVERIFY(!asking.result().has_value());
        QVERIFY(log.lines().contains("❌ Failed to get FCM token after 3 attempts"));
    }

    void preferencesGoToTheBackendWithTheirDefaults()
    {
        signIn();
        initialize();
        m_f->events.take();
        // Only three settings are given, so the rest of the body has to come from the service.
        const QVariantMap chosen { { "session_reminders", false }, { "weekly_insights", true },
            { "important_updates", true } };
        QVERIFY(TaskTest::waitForTask(notifications().updatePreferences(chosen)));
        // The raw bytes are compared, so key order matters too. A QVariantMap sorts its keys and
        // would put important_updates first, yet session_reminders leads the body: the order is
        // set by the service and not by the map. The four settings the caller left out follow,
        // with the unset time sent as an explicit null.
        QCOMPARE(m_f->server.requestsTo("/notifications/preferences", "PUT").last().body,
            QByteArray(R"({"session_reminders":false,"weekly_insights":true,"important_updates":true,)"
                       R"("min_days_between":2,"has_seen_notification_screen":false,"notification_skipped_at":null,)"
                       R"("notifications_enabled":false})"));
        const auto events = m_f->events.take("notification_preferences_updated");
        QCOMPARE(events.size(), 1);
        // The event carries the caller's three values, not the completed set that was sent to the
        // server.
        QCOMPARE(events.first().properties, (QVariantMap { { "preferences", chosen }, { "user_id", "u-1" } }));
    }

    // As on macOS: no prompt, false; the permission status is the platform's to give, and without
    // a permission service the question fails as unimplemented.
    void permissionQuestions()
    {
        QCOMPARE(TaskTest::waitForTask(notifications().requestPermissions()), std::optional(false));
        // This question must come before the permission fake is installed below. QFAIL returns
        // from the function instead of throwing, so the catch cannot swallow it.
        try {
            TaskTest::waitForTask(notifications().areNotificationsEnabled());
            QFAIL("answered without a permission service");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QString("unimplemented"));
        }
        FakeNotificationPermission* permission = FakeNotificationPermission::install();
        QVERIFY(!TaskTest::waitForTask(notifications().areNotificationsEnabled()));
        // Changing the status between two calls also shows that the service asks again each time
        // and does not keep the first answer.
        permission->notificationStatus = PermissionStatus::granted;
        QVERIFY(TaskTest::waitForTask(notifications().areNotificationsEnabled()));
    }

    void initializingThreeTimesHandlesAPushOnce()
    {
        initialize();
        initialize();
        initialize();
        // The local notifications are initialized again on each call, while the listener for
        // pushes must be connected only once. A listener per call would show three notifications
        // and track three events for the single push below.
        QCOMPARE(m_local->initializeCalls, 3);
        m_f->events.take();
        emit m_push->messageReceived(pushOf(typed("low_coin_balance")));
        QTest::qWait(0);
        QCOMPARE(m_local->shown.size(), 1);
        QCOMPARE(m_f->events.take("push_notification_received").size(), 1);
    }

    // What a direct message's body reads as in the notification.
    void bodiesAreRewrittenIntoWords_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        // The limit is 80 characters as a reader sees them. 79 letters and the emoji make 80, so
        // the text stays whole, although it has 81 code points and 83 UTF-16 units. One more
        // letter makes 81, and the cut then falls after the complete emoji. Counting in either
        // smaller unit would shorten the 80-character row or split the emoji.
        const QString eighty(80, QLatin1Char('a'));
        const QString thumb = QStringLiteral("👍🏽"); // two code points, four UTF-16 units
        const auto audio = [](const QString& transcript) {
            return "__AUDIO__" + QString::fromStdString(Json { { "transcript", transcript } }.dump());
        };
        QTest::newRow("plain text") << "See you at 8"
                                    << "See you at 8";
        QTest::newRow("voice, 80 characters") << audio(eighty) << "Voice message: " + eighty;
        QTest::newRow("voice, 81 characters") << audio(eighty + "b") << "Voice message: " + eighty + "...";
        QTest::newRow("voice, emoji across the cut")
            << audio(QString(79, 'a') + thumb + "b") << "Voice message: " + QString(79, 'a') + thumb + "...";
        QTest::newRow("voice, 80 with an emoji last")
            << audio(QString(79, 'a') + thumb) << "Voice message: " + QString(79, 'a') + thumb;
        // A voice message without a readable transcript falls back to a fixed text, whether the
        // field is missing or the JSON does not parse. The raw body is not shown in either case.
        QTest::newRow("voice, no transcript") << R"(__AUDIO__{"url":"https://x"})"
                                              << "Voice message";
        QTest::newRow("voice, bad JSON") << "__AUDIO__{not json"
                                         << "Voice message";
        // Each missing field has its own default: no inviter_name reads as "Someone", no intent as
        // "Make Friends". An intent without a wording of its own, such as emotional_support below,
        // reads as "Make Friends" too.
        QTest::newRow("invite, defaults") << R"(__PARTY_INVITE__{"party_id":"p-1"})"
                                          << "Someone invited you to a Make Friends party!";
        QTest::newRow("invite, bible study") << R"(__PARTY_INVITE__{"intent":"bible_study"})"
                                             << "Someone invited you to a Bible Study party!";
        QTest::newRow("invite, emotional support") << R"(__PARTY_INVITE__{"intent":"emotional_support"})"
                                                   << "Someone invited you to a Make Friends party!";
        QTest::newRow("invite, named") << R"(__PARTY_INVITE__{"inviter_name":"Maya","intent":"make_friends"})"
                                       << "Maya invited you to a Make Friends party!";
        QTest::newRow("invite, bad JSON") << "__PARTY_INVITE__oops"
                                          << "Party invite received";
        QTest::newRow("party disbanded") << R"(__PARTY_DISBANDED__{"party_id":"p-1"})"
                                         << "A party you were in has been disbanded";
    }
    void bodiesAreRewrittenIntoWords()
    {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        initialize();
        // The rewriting applies to the body alone; the title must come through unchanged.
        emit m_push->messageReceived(pushOf(typed("dm_message"), QStringLiteral("Maya"), body));
        const std::optional<LocalNotification> notification = takeShown();
        QVERIFY(notification);
        QCOMPARE(notification->body, shown);
        QCOMPARE(notification->title, QString("Maya"));
    }

    void channelsFollowTheType_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("high");
        // The first four types go to the high-importance channel. Everything after them uses the
        // default one, including a type the service does not know and data with no type at all, so
        // a new type is ordinary until it is given more weight.
        QTest::newRow("direct message") << typed("dm_message") << "talvio_high_importance" << true;
        QTest::newRow("friend request expiring")
            << typed("friend_request_expiring") << "talvio_high_importance" << true;
        QTest::newRow("friend request declined")
            << typed("friend_request_declined") << "talvio_high_importance" << true;
        QTest::newRow("safety warning") << typed("safety_warning") << "talvio_high_importance" << true;
        QTest::newRow("party invite") << typed("party_invite") << "talvio_default" << false;
        QTest::newRow("low coins") << typed("low_coin_balance") << "talvio_default" << false;
        QTest::newRow("unknown type") << typed("weather") << "talvio_default" << false;
        QTest::newRow("no type") << QVariantMap { { "channel_id", "c-1" } } << "talvio_default" << false;
        QTest::newRow("match found without the waiting screen") << typed("match_found") << "talvio_default" << false;
    }
    void channelsFollowTheType()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, channel);
        QFETCH(bool, high);
        // With this callback set, a match push is handed to it and not shown, so the match row
        // would have no notification to examine. It must be emptied before the push is emitted.
        Service::onMatchFoundPush = {};
        initialize();
        emit m_push->messageReceived(pushOf(data));
        const std::optional<LocalNotification> notification = takeShown();
        QVERIFY(notification);
        QCOMPARE(notification->channelId, channel);
        QCOMPARE(notification->highImportance, high);
        QCOMPARE(
            notification->channelName, high ? QString("Important Notifications") : QString("General Notifications"));
        // The payload has to carry the whole data map, since a later tap is routed from the
        // payload alone. Both sides are parsed and written out again, so differences in white
        // space do not count.
        QCOMPARE(WireJson::dump(WireJson::parse(notification->payload)),
            WireJson::dump(Json::parse(QJsonDocument::fromVariant(data).toJson().toStdString())));
    }

    // What a push in front does besides being shown, and what its analytics carry.
    void foregroundRules_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<bool>("hasNotificationPart");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("tracked");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("banChecks");
        // An incoming call is the only row that leaves no trace here: not shown, not tracked and
        // passed to no callback.
        QTest::newRow("incoming call") << QVariantMap { { "type", "incoming_call" }, { "call_id", "c-1" } } << true
                                       << false << false << QStringList() << 0;
        QTest::newRow("match found while waiting")
            << QVariantMap { { "type", "match_found" }, { "room_id", "r-1" }, { "custom_room_id", "cr-1" } } << true
            << false << true << QStringList { "match r-1 [cr-1]" } << 0;
        // A missing room id is passed on as an empty string and a missing custom id as no value,
        // which gives "match  [none]" with two spaces. The callback is still called.
        QTest::newRow("match found without ids")
            << typed("match_found") << true << false << true << QStringList { "match  [none]" } << 0;
        QTest::newRow("match found with an empty custom room id")
            << QVariantMap { { "type", "match_found" }, { "room_id", "r-2" }, { "custom_room_id", "" } } << true
            << false << true << QStringList { "match r-2 []" } << 0;
        // Both ban actions trigger one request for the ban status as well as the notification. A
        // safety warning without an action triggers none.
        QTest::newRow("temporary ban") << QVariantMap { { "type", "safety_warning" }, { "action", "temp_ban" } } << true
                                       << true << true << QStringList() << 1;
        QTest::newRow("permanent ban") << QVariantMap { { "type", "safety_warning" }, { "action", "permanent_ban" } }
                                       << true << true << true << QStringList() << 1;
        QTest::newRow("warning") << typed("safety_warning") << true << true << true << QStringList() << 0;
        // With no title or body in either place there is nothing to show, but the push is still
        // tracked. The next row shows the fallback: the same fields inside the data are enough for
        // a notification.
        QTest::newRow("no title and no body") << typed("dm_message") << false << false << true << QStringList() << 0;
        QTest::newRow("title and body in the data")
            << QVariantMap { { "type", "dm_message" }, { "title", "Maya" }, { "body", "Hi" } } << false << true << true
            << QStringList() << 0;
    }
    void foregroundRules()
    {
        QFETCH(QVariantMap, data);
        QFETCH(bool, hasNotificationPart);
        QFETCH(bool, shown);
        QFETCH(bool, tracked);
        QFETCH(QStringList, calls);
        QFETCH(int, banChecks);
        signIn();
        m_f->server.on("GET", "/safety/ban-status", FakeResponse::json({ { "is_banned", false } }));
        initialize();
        m_f->events.take();
        // The exact comparison of the event's properties at the end shows that this title and body
        // do not reach the analytics.
        const RemoteMessage message = hasNotificationPart ? pushOf(data, "Private title", "Private words")
                                                          : pushOf(data, std::nullopt, std::nullopt);
        emit m_push->messageReceived(message);
        QTest::qWait(0);
        QCOMPARE(m_local->shown.size(), shown ? 1 : 0);
        QCOMPARE(opened(), calls);
        // The wait uses >= so that it also ends when too many requests arrive; the exact
        // comparison after it then reports the surplus.
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return m_f->server.requestsTo("/safety/ban-status").size() >= banChecks; }, 1000));
        QCOMPARE(m_f->server.requestsTo("/safety/ban-status").size(), banChecks);
        const auto events = m_f->events.take("push_notification_received");
        QCOMPARE(events.size(), tracked ? 1 : 0);
        if (tracked)
            QCOMPARE(events.first().properties,
                (QVariantMap {
                    { "message_id", message.messageId }, { "type", data.value("type") }, { "foreground", true } }));
    }

    void aBackgroundPushIsOnlyTracked()
    {
        initialize();
        m_f->events.take();
        const RemoteMessage message = pushOf(typed("dm_message"));
        emit m_push->backgroundMessageReceived(message);
        QTest::qWait(0);
        QVERIFY(m_local->shown.isEmpty());
        // Taken without a name filter, so any additional event from a background push would fail
        // the test.
        const auto events = m_f->events.take();
        QCOMPARE(TrackedEvents::names(events), QStringList { "push_notification_received" });
        QCOMPARE(events.first().properties,
            (QVariantMap { { "message_id", message.messageId }, { "type", "dm_message" }, { "foreground", false } }));
    }

    // A tapped local notification, routed by its payload's type.
    void tapsAreRoutedByType_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QVariantMap>("properties"); // of the routing event, when there is one
        QTest::newRow("direct message") << R"({"type":"dm_message","channel_id":"arn:c-1","sender_id":"u-2"})"
                                        << QStringList { "dm arn:c-1 u-2 []" }
                                        << QStringList { "dm_notification_tapped" }
                                        << QVariantMap { { "channel_id", "arn:c-1" }, { "sender_id", "u-2" } };
        // Without a channel there is nothing to open, so neither the callback nor the routing
        // event happens. A party invite without its id behaves the same way.
        QTest::newRow("direct message without a channel")
            << R"({"type":"dm_message","sender_id":"u-2"})" << QStringList() << QStringList() << QVariantMap();
        QTest::newRow("party invite") << R"({"type":"party_invite","party_id":"p-1"})" << QStringList { "party p-1" }
                                      << QStringList { "party_invite_notification_tapped" }
                                      << QVariantMap { { "party_id", "p-1" } };
        QTest::newRow("party invite without an id")
            << R"({"type":"party_invite"})" << QStringList() << QStringList() << QVariantMap();
        QTest::newRow("friend request") << R"({"type":"friend_request_received"})" << QStringList { "friend requests" }
                                        << QStringList { "friend_request_notification_tapped" }
                                        << QVariantMap { { "type", "friend_request_received" } };
        QTest::newRow("friend request expiring")
            << R"({"type":"friend_request_expiring"})" << QStringList { "friend requests" }
            << QStringList { "friend_request_notification_tapped" }
            << QVariantMap { { "type", "friend_request_expiring" } };
        QTest::newRow("friend accepted") << R"({"type":"friend_request_accepted","friend_user_id":"u-5"})"
                                         << QStringList { "friend accepted u-5" }
                                         << QStringList { "friend_accepted_notification_tapped" }
                                         << QVariantMap { { "friend_user_id", "u-5" } };
        // Here the event is tracked although the callback is skipped, with the missing id recorded
        // as an empty string. A missed call without a caller follows the same pattern, unlike the
        // direct message and the party invite.
        QTest::newRow("friend accepted without an id")
            << R"({"type":"friend_request_accepted"})" << QStringList()
            << QStringList { "friend_accepted_notification_tapped" } << QVariantMap { { "friend_user_id", "" } };
        QTest::newRow("low coins") << R"({"type":"low_coin_balance"})" << QStringList { "coins" }
                                   << QStringList { "low_coin_notification_tapped" } << QVariantMap();
        // Declined and expired requests lead to the coins callback, not to the friend requests,
        // and share a refund event in which the type tells them apart.
        QTest::newRow("friend request declined") << R"({"type":"friend_request_declined"})" << QStringList { "coins" }
                                                 << QStringList { "friend_refund_notification_tapped" }
                                                 << QVariantMap { { "type", "friend_request_declined" } };
        QTest::newRow("friend request expired") << R"({"type":"friend_request_expired"})" << QStringList { "coins" }
                                                << QStringList { "friend_refund_notification_tapped" }
                                                << QVariantMap { { "type", "friend_request_expired" } };
        QTest::newRow("welcome, chat home")
            << R"({"type":"welcome_series","screen":"chat_home"})" << QStringList { "engagement chat_home" }
            << QStringList { "engagement_notification_tapped" }
            << QVariantMap { { "type", "welcome_series" }, { "screen", "chat_home" } };
        // When the payload names no screen, "main" is used for both the callback and the event.
        QTest::newRow("nudge without a screen") << R"({"type":"first_call_nudge"})" << QStringList { "engagement main" }
                                                << QStringList { "engagement_notification_tapped" }
                                                << QVariantMap { { "type", "first_call_nudge" }, { "screen", "main" } };
        QTest::newRow("missed call") << R"({"type":"missed_call","caller_user_id":"u-8","caller_name":"Noor"})"
                                     << QStringList { "missed call u-8 [Noor]" }
                                     << QStringList { "missed_call_notification_tapped" }
                                     << QVariantMap { { "caller_user_id", "u-8" } };
        QTest::newRow("missed call without a caller")
            << R"({"type":"missed_call"})" << QStringList() << QStringList { "missed_call_notification_tapped" }
            << QVariantMap { { "caller_user_id", "" } };
        QTest::newRow("surge") << R"({"type":"surge_online","queue_size":"42"})" << QStringList { "surge" }
                               << QStringList { "surge_online_notification_tapped" }
                               << QVariantMap { { "queue_size", "42" } };
        // A safety warning has no callback to run, and its action is recorded as "warn" when the
        // payload gives none.
        QTest::newRow("safety warning") << R"({"type":"safety_warning","violation_type":"spam"})" << QStringList()
                                        << QStringList { "safety_warning_notification_tapped" }
                                        << QVariantMap { { "action", "warn" }, { "violation_type", "spam" } };
        QTest::newRow("incoming call") << R"({"type":"incoming_call","call_id":"c-1"})" << QStringList()
                                       << QStringList() << QVariantMap();
        QTest::newRow("match found") << R"({"type":"match_found","room_id":"r-1"})" << QStringList() << QStringList()
                                     << QVariantMap();
        QTest::newRow("no type") << R"({"channel_id":"c-1"})" << QStringList() << QStringList() << QVariantMap();
        // This payload is not JSON: keys and values are unquoted. The space before the comma after
        // c-7 must be trimmed, or the channel would not match. Only direct messages are recognised
        // in this form, as the party invite row further down shows.
        QTest::newRow("text form of a direct message")
            << "{type: dm_message, channel_id: c-7 , sender_id: u-3}" << QStringList { "dm c-7 u-3 []" }
            << QStringList { "dm_notification_tapped" }
            << QVariantMap { { "channel_id", "c-7" }, { "sender_id", "u-3" } };
        QTest::newRow("text form without a sender")
            << "{type: dm_message, channel_id: c-7}" << QStringList { "dm c-7  []" }
            << QStringList { "dm_notification_tapped" } << QVariantMap { { "channel_id", "c-7" }, { "sender_id", "" } };
        QTest::newRow("text form without a channel")
            << "{type: dm_message, sender_id: u-3}" << QStringList() << QStringList() << QVariantMap();
        QTest::newRow("text of another type")
            << "{type: party_invite, party_id: p-1}" << QStringList() << QStringList() << QVariantMap();
        // This parses as JSON but is an array, so it has no fields to route by and must be ignored
        // without an error.
        QTest::newRow("JSON that is no object")
            << R"(["type","dm_message"])" << QStringList() << QStringList() << QVariantMap();
        QTest::newRow("empty payload") << "" << QStringList() << QStringList() << QVariantMap();
    }
    void tapsAreRoutedByType()
    {
        QFETCH(QString, payload);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, events);
        QFETCH(QVariantMap, properties);
        initialize();
        m_f->events.take();
        // The tap is handled before this call returns, so the results can be checked without
        // waiting.
        m_local->tap(17, payload);
        QCOMPARE(opened(), calls);
        const auto tracked = m_f->events.take();
        // The general tap event comes first, whatever the payload holds, even an empty one; the
        // routing event follows if there is one.
        QCOMPARE(TrackedEvents::names(tracked), QStringList { "local_notification_tapped" } + events);
        QCOMPARE(tracked.first().properties.value("notification_id"), QVariant(17));
        QVERIFY(!tracked.first().properties.contains("payload"));
        // Empty properties mean that nothing more is compared. That covers rows without a routing
        // event, and also the low coins row, which has one whose properties are left unchecked.
        if (!properties.isEmpty())
            QCOMPARE(tracked.last().properties, properties);
    }

    void unhandledTypesAreLogged()
    {
        initialize();
        LogCapture log;
        m_local->tap(1, R"({"title":"x"})");
        // The type is missing, so the message ends right after the colon and its space. The
        // trailing space is part of the expected line.
        QVERIFY(log.lines().contains("ℹ️ Unhandled notification type: "));
        QVERIFY(opened().isEmpty());
    }

    void aPartyInviteTapWithoutItsCallbackTracksNothingMore()
    {
        // Emptied after init() has set it. The payload has a valid party id, so the absent
        // callback is the only reason for the routing event to be missing.
        Service::onPartyInviteTap = {};
        initialize();
        m_f->events.take();
        m_local->tap(2, R"({"type":"party_invite","party_id":"p-1"})");
        QCOMPARE(TrackedEvents::names(m_f->events.take()), QStringList { "local_notification_tapped" });
    }

    // A push that opens the app while it runs is routed at once; the one that launched it waits
    // for the tap callbacks and is routed once.
    void pushesThatOpenTheApp()
    {
        // Must be set before initialize(), which is where the service picks up the push that
        // launched the app.
        m_push->initialMessage = pushOf({ { "type", "party_invite" }, { "party_id", "p-launch" } });
        initialize();
        // The callbacks are already set at this point, yet nothing is opened: routing waits for
        // routeLaunchNotification(). The tap itself is tracked straight away.
        QVERIFY(opened().isEmpty());
        QCOMPARE(TrackedEvents::names(m_f->events.take()), QStringList { "push_notification_tapped" });
        notifications().routeLaunchNotification();
        // The second call must do nothing, because the first one used up the stored push.
        // Initializing again afterwards must not open it a second time either.
        notifications().routeLaunchNotification();
        QCOMPARE(opened(), QStringList { "party p-launch" });
        initialize();
        QCOMPARE(opened(), QStringList { "party p-launch" });

        // Both records are emptied so that the second half sees only the push that arrives while
        // the app is running.
        opened().clear();
        m_f->events.take();
        const RemoteMessage message = pushOf(
            { { "type", "dm_message" }, { "channel_id", "c-1" }, { "sender_id", "u-2" } }, "Maya", "Private words");
        emit m_push->messageOpenedApp(message);
        QCOMPARE(opened(), QStringList { "dm c-1 u-2 []" });
        const auto events = m_f->events.take();
        QCOMPARE(TrackedEvents::names(events), (QStringList { "push_notification_tapped", "dm_notification_tapped" }));
        // Only the id and the type are recorded; the title and body given above must not appear in
        // the event.
        QCOMPARE(
            events.first().properties, (QVariantMap { { "message_id", message.messageId }, { "type", "dm_message" } }));
    }

    // Nothing on the desktop can show a notification: the failure is logged, nothing breaks.
    void aFailedDisplayIsLogged()
    {
        // Must be set before initialize(), since the warning about missing notifications is logged
        // during that step.
        m_local->unavailable = true;
        LogCapture log;
        initialize();
        QVERIFY(
            log.lines().contains("⚠️ Desktop notifications are not available: no notification service answers"));
        emit m_push->messageReceived(pushOf(typed("dm_message")));
        QTest::qWait(0);
        // Only the start of the line is matched, leaving the error text after it free to vary. A
        // count of one also shows that the display is not retried.
        QCOMPARE(log.linesStartingWith("❌ Error showing local notification: ").size(), 1);
    }
};

#include "tests/support/test_registration.h"
// The test class is declared in a .cpp file, so the output of moc has to be included after it. Qt
// Test finds the private slots through that meta-object.
TALVIO_TEST_GUILESS_MAIN(TestEnhancedNotificationService)
#include "tst_enhanced_notification_service.moc"
