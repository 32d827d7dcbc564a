/*
 * Runs the whole root view, MyApp, against fakes and checks its start-up, routes, language,
 * notification taps and wakelock. init() builds the fixture and the fake wakelock and clears the
 * static tap callbacks; a test then prepares what the start-up will read and calls startApp()
 * itself. Results are read from the navigator's top screen, the captured log, the tracked events
 * and the fakes' counters. App timers follow the fixture's virtual clock, while work that answers
 * later is awaited with qWaitFor in real time. cleanup() takes the app down before the fixture.
 */
#include "app/activities/enhanced_splash_screen.h"
#include "app/core/navigation/app_navigator.h"
#include "app/features/coins/credits_wallet_screen.h"
#include "app/features/coins/payment_result_screen.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/features/connect/party_join_by_code_screen.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/connect/rooms/room_browser_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/main/app_routes.h"
#include "app/main/my_app.h"
#include "app/main/my_app_state.h"
#include "app/providers/language_provider.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "app/utils/language_store.h"
#include "packages/chat/presentation/screens/chat_screen.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_package_info.h"
#include "tests/support/fake_push_messaging.h"
#include "tests/support/fake_wake_lock.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Gives null for a null screen as well as for one of another type, so the result serves directly
// as a yes or no. dynamic_cast also works for a class without Q_OBJECT, which qobject_cast would
// refuse.
template <class T> T* screenAs(QWidget* screen)
{
    return dynamic_cast<T*>(screen);
}

// Counts the locale changes a widget hears of.
class LocaleChangeCounter : public QObject {
public:
    // Starts at zero and is never reset, so install the filter only after the changes that should
    // not be counted.
    int count = 0;

protected:
    // Returning false lets the event go on to the widget, which still has to react to the new
    // locale.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LocaleChange)
            ++count;
        return false;
    }
};

// One notification tap: what it calls, and what it must leave on top of the stack.
struct TapCase {
    // Must look the callback up when called, not when the row is built: the data function runs
    // before init() and startApp(), when this test's app has not yet installed its callbacks.
    std::function<void()> tap;
    // Compared with a whole log line, so it must match to the last character, emoji and trailing
    // space included.
    QString logLine;
    // Receives the navigator's current screen right after the tap and says whether it is the right
    // one with the right arguments.
    std::function<bool(QWidget*)> opened;
};

} // namespace

// Lets the type be a test data column; it has to stand outside the anonymous namespace and before
// the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(TapCase)
Q_DECLARE_METATYPE(AppLifecycleState)

class TestMyApp : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_fixture;
    // Points at the fake installed by the latest init(), so its counters belong to the running
    // test.
    FakeWakeLock* m_wakelock = nullptr;
    // Declared after the fixture, so it would also be destroyed before it if cleanup() did not
    // already see to that.
    std::unique_ptr<MyApp> m_app;

    VirtualClock& clock() { return m_fixture->clock; }
    // Valid only between startApp() and the reset of m_app; after that, ask AppNavigator::state(),
    // which is then null.
    Navigator& navigator() { return m_app->navigator(); }

    // Not part of init(), because stored preferences, fake push messaging and server answers must
    // be in place before the constructor runs. To start a second app, reset the first one
    // beforehand: the assignment alone would build the new view while the old one is still alive.
    void startApp()
    {
        m_app = std::make_unique<MyApp>(QStringLiteral("en"));
        m_app->resize(480, 860);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ApiTestFixture>();
        m_wakelock = FakeWakeLock::install();
        using Service = EnhancedNotificationService;
        // These callbacks are static and outlive the root view that set them. Cleared here, a
        // callback found set later must come from this test's own app.
        Service::onDmNotificationTap = {};
        Service::onPartyInviteTap = {};
        Service::onFriendRequestTap = {};
        Service::onFriendAcceptedTap = {};
        Service::onCoinsNotificationTap = {};
        Service::onEngagementTap = {};
        Service::onMissedCallTap = {};
        Service::onSurgeOnlineTap = {};
        Service::onIncomingCallPush = {};
    }
    void cleanup()
    {
        // The app goes first, while the clock and server it works with still exist.
        m_app.reset();
        m_fixture.reset();
    }

    // On this desktop (the macOS branch) the analytics, attribution and advertising SDKs and the
    // incoming-call service stay off; the other services start, and the splash is the home screen.
    void theRootViewStartsItsServices()
    {
        // The capture has to be open before the start, since the lines looked for are written
        // during it.
        LogCapture log;
        startApp();
        const QStringList lines = log.lines();
        QVERIFY(lines.contains("📊 Skipping Mixpanel initialization on macOS platform"));
        QVERIFY(lines.contains("📊 Skipping Adjust initialization on macOS platform"));
        // The older notification service refuses settings without a part for this platform.
        QVERIFY(
            lines.contains("Error initializing notification service: Invalid argument(s): the notification settings "
                           "have no part for this platform"));
        QVERIFY(lines.contains("[DeepLink] Initializing deep link service..."));
        // With the analytics off, the start-up itself must track no event.
        QVERIFY(m_fixture->events.take().isEmpty());
        // init() emptied both callbacks, so this start has set them.
        QVERIFY(EnhancedNotificationService::onSurgeOnlineTap);
        QVERIFY(EnhancedNotificationService::onIncomingCallPush);
        QVERIFY(!lines.contains("[CallService] Initialized"));
        QVERIFY(m_app->state().isWakelockTimerActive());

        // The navigator is reachable without the app object, which is how code outside the widget
        // tree opens screens.
        QCOMPARE(AppNavigator::state(), &navigator());
        QCOMPARE(navigator().depth(), 1);
        QCOMPARE(navigator().topRoute()->settings().name, QString("/"));
        QVERIFY(screenAs<EnhancedSplashScreen>(navigator().currentScreen()));
        QCOMPARE(LanguageProvider::of(navigator().currentScreen()), &m_app->languageProvider());

        // Disposed with the root view: the deep-link service starts over with the next one.
        m_app.reset();
        // The global access must not keep pointing at the destroyed navigator.
        QVERIFY(!AppNavigator::state());
        // Without this, the line from the first start would satisfy the check below.
        log.clear();
        startApp();
        QVERIFY(log.lines().contains("[DeepLink] Initializing deep link service..."));
    }

    // The root view's steps start in their order, none waiting for the one before.
    void theStartUpKeepsItsOrder()
    {
        LogCapture log;
        startApp();
        const QStringList lines = log.lines();
        const QStringList steps { "📊 Skipping Mixpanel initialization on macOS platform",
            "📊 Skipping Adjust initialization on macOS platform", "[DeepLink] Initializing deep link service..." };
        // Starting at -1 also catches a step that was not logged: indexOf then gives -1, which is
        // not greater than -1 nor than any later position. Steps found at 0, 1 and 4 pass; at 0, 4
        // and 1 the third fails.
        qsizetype last = -1;
        for (const QString& step : steps) {
            const qsizetype at = lines.indexOf(step);
            QVERIFY2(at > last, qPrintable(step));
            last = at;
        }
    }

    // A push of an incoming call goes to the call service, in front or in the background; it is
    // not tracked as a received push.
    void anIncomingCallPushReachesTheCallService_data()
    {
        QTest::addColumn<bool>("foreground");
        QTest::newRow("in front") << true;
        QTest::newRow("in the background") << false;
    }
    void anIncomingCallPushReachesTheCallService()
    {
        // Both fakes must be in place before the start, when the notification services look for
        // them.
        FakePushMessaging* push = FakePushMessaging::install();
        FakeLocalNotifications::install();
        LogCapture log;
        startApp();
        // Start-up goes on after the constructor returns. The older service's failure line marks
        // that it has come far enough for the push to be sent.
        QVERIFY(QTest::qWaitFor([&] {
            return !log.linesStartingWith(QStringLiteral("Error initializing notification service: ")).isEmpty();
        }));
        // Drops whatever start-up has tracked, so the last check sees the push alone.
        m_fixture->events.take();
        // Each row has its own id, such as call-in front, because CallService is a singleton: a
        // call left by the first row must not satisfy the second.
        const QString callId = QStringLiteral("call-") + QTest::currentDataTag();
        // The call's details are all in the data map; the two nullopt values stand where the
        // launching push further down has its title and text.
        const RemoteMessage message { QStringLiteral("m-call"),
            { { "type", "incoming_call" }, { "call_id", callId }, { "caller_name", "Maya" }, { "call_type", "audio" } },
            std::nullopt, std::nullopt };
        QFETCH(bool, foreground);
        if (foreground)
            emit push->messageReceived(message);
        else
            emit push->backgroundMessageReceived(message);
        // The call service hears of the push some time after the signal, so the call is awaited,
        // not read at once.
        QVERIFY(QTest::qWaitFor([&] { return CallService::instance().incomingCall(callId).has_value(); }));
        const CallService::IncomingCall call = *CallService::instance().incomingCall(callId);
        QCOMPARE(call.callerName, std::optional<QString>("Maya"));
        QCOMPARE(call.type, std::optional<QString>("audio"));
        QVERIFY(m_fixture->events.take("push_notification_received").isEmpty());
    }

    // The update checker's own start-up check asks at once (no check stored yet); the root view
    // forces one more about 2 s later, and none when the root view is gone first.
    void theUpdateCheckRunsOnceTwoSecondsIn()
    {
        FakePackageInfo::install();
        FakeHttpServer& server = m_fixture->server;
        // The same answer serves both requests, so the request count and the log tell the two
        // checks apart.
        server.on("POST", "/checkAppVersion", FakeResponse::json({ { "latest_version", "9.0.0" } }));
        const QString available = QStringLiteral("✅ Update available, stored for display when app is ready");
        const QString checked = QStringLiteral("📊 Update check result: hasUpdate=true, isForced=false, latest=9.0.0");
        LogCapture log;
        startApp();
        // This result comes from the checker's own check, before the clock has moved at all. The
        // wait is in real time, as the request runs through the event loop.
        QVERIFY(QTest::qWaitFor([&] { return log.lines().count(checked) == 1; }, 5000));
        QCOMPARE(server.requestCount(), 1);
        clock().advance(MyAppState::kUpdateCheckDelayMs - 1);
        // One millisecond before the delay is up, the forced check must not have asked yet.
        QCOMPARE(server.requestCount(), 1);
        clock().advance(1);
        // This line belongs to the forced check. Waiting for it makes sure that the second request
        // has been answered before the counts are taken.
        QVERIFY(QTest::qWaitFor([&] { return log.lines().count(available) == 1; }, 5000));
        // Another minute brings no third request, so the delay is a single shot, not a repeating
        // timer.
        clock().advance(60'000);
        QCOMPARE(log.lines().count(available), 1);
        QCOMPARE(server.requestCount(), 2);

        // The check an hour ago is recent: the next start-up asks nothing, and the root view is
        // gone before its 2 s.
        m_app.reset();
        // 3,600,000 ms is exactly one hour, which is the number in the skip message below.
        clock().advance(3'600'000);
        log.clear();
        startApp();
        // Taken down before the clock moves, so a delay timer that outlived the view would show as
        // a third request.
        m_app.reset();
        clock().advance(MyAppState::kUpdateCheckDelayMs);
        QVERIFY(log.lines().contains("📅 Last check was 1 hours ago, skipping"));
        QCOMPARE(server.requestCount(), 2);
        QVERIFY(!log.lines().contains(available));
    }

    // Pushes each name through the real navigator. An empty screen column means that the name must
    // be refused: the navigator warns, the stack keeps its depth and the generator gives no route.
    void namedRoutesAndTheRouteGenerator()
    {
        QFETCH(QString, name);
        QFETCH(QString, screen);
        QFETCH(QString, detail);
        startApp();
        const int depth = navigator().depth();
        // Announced before the push, because QTest must know the warning in advance; it also fails
        // the test if the warning never comes.
        if (screen.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable("[Navigator] no route named " + name));
        navigator().pushNamed(name);
        if (screen.isEmpty()) {
            QCOMPARE(navigator().depth(), depth);
            QVERIFY(!AppRoutes::generate(RouteSettings { name, {} }));
            return;
        }
        QWidget* top = navigator().currentScreen();
        // The route keeps the name as it was asked for, query and percent signs included, although
        // the screen gets the decoded parts.
        QCOMPARE(navigator().topRoute()->settings().name, name);
        // The branch follows the screen that really opened, and comparing its name with the column
        // then catches a screen of the wrong kind.
        if (auto* join = screenAs<PartyJoinByCodeScreen>(top)) {
            QCOMPARE(QString("PartyJoinByCodeScreen"), screen);
            QCOMPARE(join->shareCode, detail);
        } else if (auto* payment = screenAs<PaymentResultScreen>(top)) {
            QCOMPARE(QString("PaymentResultScreen"), screen);
            // Folds the three values into one text, with a dash for a value that is absent: a
            // successful payment for coins_100 without a tier reads success coins_100 -.
            const QString shown = QStringLiteral("%1 %2 %3")
                                      .arg(payment->isSuccess ? "success" : "cancel", payment->product.value_or("-"),
                                          payment->tier.value_or("-"));
            QCOMPARE(shown, detail);
        } else {
            QVERIFY(screenAs<ChatScreen>(top));
            QCOMPARE(QString("ChatScreen"), screen);
        }
    }
    void namedRoutesAndTheRouteGenerator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("detail");
        QTest::newRow("chat") << "/chat"
                              << "ChatScreen"
                              << "";
        QTest::newRow("join") << "/join/ABC123"
                              << "PartyJoinByCodeScreen"
                              << "ABC123";
        // The code is the second segment alone; what follows it is ignored, not refused.
        QTest::newRow("join, extra segments") << "/join/ABC/extra"
                                              << "PartyJoinByCodeScreen"
                                              << "ABC";
        // The path is split before it is decoded. Decoding first would turn %2F into a separator
        // and cut the code down to A.
        QTest::newRow("join, encoded code") << "/join/A%2FB%20C"
                                            << "PartyJoinByCodeScreen"
                                            << "A/B C";
        // Without a code there is nothing to join, so the name gets no route rather than a screen
        // with an empty code.
        QTest::newRow("join alone") << "/join"
                                    << ""
                                    << "";
        QTest::newRow("other first segment") << "/party/ABC"
                                             << ""
                                             << "";
        QTest::newRow("payment success with product") << "/payment-success?product=coins_100"
                                                      << "PaymentResultScreen"
                                                      << "success coins_100 -";
        QTest::newRow("payment success with product and tier") << "/payment-success?product=subscription&tier=pro"
                                                               << "PaymentResultScreen"
                                                               << "success subscription pro";
        QTest::newRow("payment success bare") << "/payment-success"
                                              << "PaymentResultScreen"
                                              << "success - -";
        // The product in the query is not passed on for a cancelled payment, so both values stay
        // absent.
        QTest::newRow("payment cancel") << "/payment-cancel?product=coins_100"
                                        << "PaymentResultScreen"
                                        << "cancel - -";
        // Unlike the join route, the payment routes accept no further segment.
        QTest::newRow("payment success, longer path") << "/payment-success/x"
                                                      << ""
                                                      << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    // The callback is static, so these rows need no running app.
    void localeResolution()
    {
        QFETCH(std::optional<QString>, requested);
        QFETCH(QString, expected);
        QCOMPARE(MyApp::localeResolutionCallback(requested, MyApp::supportedLocales()), expected);
    }
    void localeResolution_data()
    {
        // Optional, because the system may name no locale at all; the last row covers that with an
        // empty value.
        QTest::addColumn<std::optional<QString>>("requested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english") << std::optional<QString>("en") << "en";
        QTest::newRow("punjabi") << std::optional<QString>("pa") << "pa";
        QTest::newRow("arabic") << std::optional<QString>("ar") << "ar";
        // Only the language part counts, whether an underscore or a hyphen follows it: pt_BR gives
        // pt, and zh-Hant-TW gives zh. Case is ignored too, so JA gives ja.
        QTest::newRow("with a country") << std::optional<QString>("pt_BR") << "pt";
        QTest::newRow("with a script") << std::optional<QString>("zh-Hant-TW") << "zh";
        QTest::newRow("upper case") << std::optional<QString>("JA") << "ja";
        // Whatever the app does not offer falls back to English, even a real language such as
        // Swedish.
        QTest::newRow("unsupported") << std::optional<QString>("xx") << "en";
        QTest::newRow("swedish") << std::optional<QString>("sv") << "en";
        // "iw" is the old code of Hebrew, which the app does not offer.
        QTest::newRow("deprecated code") << std::optional<QString>("iw") << "en";
        QTest::newRow("none") << std::optional<QString>() << "en";
    }

    // The first build is English; the saved language follows at once, and every change rebuilds
    // the view in the resolved language.
    void theViewFollowsTheLanguageProvider()
    {
        // Saved before the start, because the language provider loads it while the app comes up.
        m_fixture->env.preferences().setValue(QStringLiteral("selected_language"), QStringLiteral("hi"));
        LogCapture log;
        startApp();
        // Exactly two builds: one in the en passed by startApp(), one in the saved hi. A third
        // line would mean a needless rebuild.
        QCOMPARE(log.linesStartingWith("🌍 Consumer: Building with locale: "),
            (QStringList { "🌍 Consumer: Building with locale: en", "🌍 Consumer: Building with locale: hi" }));
        // The pointer is used throughout the test, so the language changes must reach the existing
        // screen and not replace it.
        QWidget* splash = navigator().currentScreen();
        QCOMPARE(AppLocalizations::of(splash)->personal_data(), QString("व्यक्तिगत डेटा"));
        QCOMPARE(splash->locale().name(), QLocale("hi").name());

        LocaleChangeCounter counter;
        // Installed after the change to Hindi, so the count starts with the change to Punjabi.
        splash->installEventFilter(&counter);
        m_app->languageProvider().changeLanguage(QStringLiteral("pa"));
        QCOMPARE(m_app->resolvedLanguageCode(), QString("pa"));
        QCOMPARE(AppLocalizations::of(splash)->localeName(), QString("pa"));
        // One change of language must reach the widget as one event. Nothing waits in between, so
        // it is delivered within changeLanguage().
        QCOMPARE(counter.count, 1);

        // A code outside the thirteen shows English; requests still name it.
        m_app->languageProvider().changeLanguage(QStringLiteral("sv"));
        QCOMPARE(m_app->resolvedLanguageCode(), QString("en"));
        QCOMPARE(AppLocalizations::of(splash)->localeName(), QString("en"));
        // The fallback affects what is shown and is not written back: the store keeps sv while the
        // app resolves to en.
        QCOMPARE(LanguageStore::languageCode(), std::optional<QString>("sv"));
        QCOMPARE(m_app->languageCode(), QString("en"));
    }

    void notificationTapsOpenTheirScreens()
    {
        QFETCH(TapCase, tapCase);
        startApp();
        LogCapture log;
        // Puts a second screen on the stack. Without it the main row would prove nothing, as the
        // splash would already be alone and on top.
        navigator().push(new QLabel("first over the splash"));
        tapCase.tap();
        QVERIFY(log.lines().contains(tapCase.logLine));
        // No event loop runs between the tap and this check, so the callback has to open the
        // screen before it returns.
        QVERIFY(tapCase.opened(navigator().currentScreen()));
    }
    void notificationTapsOpenTheirScreens_data()
    {
        using Service = EnhancedNotificationService;
        QTest::addColumn<TapCase>("tapCase");
        // Builds the check shared by the rows that end in a direct message. The inner lambda
        // copies its values, because the arguments are gone by the time the row runs. The one id
        // is expected both as the channel and as the recipient, and the chat must start offline,
        // not as a group and without an avatar.
        const auto dm = [](const QString& channelId, const QString& contactName, const std::optional<QString>& arn) {
            return [=](QWidget* top) {
                auto* screen = screenAs<DmChatScreen>(top);
                return screen && screen->args.channelId == channelId && screen->args.recipientUserId == channelId
                    && screen->args.contactName == contactName && screen->args.channelArn == arn
                    && screen->args.contactAvatar.isEmpty() && !screen->args.isOnline && !screen->args.isGroup;
            };
        };
        const QString arn = QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/x/channel/y");
        // A channel given as an ARN is handed on as the channel ARN, while the sender's id names
        // the chat. An empty sender name becomes Message.
        QTest::newRow("direct message with an ARN") << TapCase { [=] { Service::onDmNotificationTap(arn, "u-2", ""); },
            "📩 Navigating to DM chat - channel: " + arn + ", sender: u-2", dm("u-2", "Message", arn) };
        // channel-9 is not an ARN, so it appears in the log but not in the screen's arguments: the
        // chat is opened by the sender's id, u-2.
        QTest::newRow("direct message without an ARN")
            << TapCase { [] { Service::onDmNotificationTap("channel-9", "u-2", "Mira"); },
                   "📩 Navigating to DM chat - channel: channel-9, sender: u-2", dm("u-2", "Mira", std::nullopt) };
        // The invite carries just the party's id; the lobby needs an intent as well and gets
        // make_friends.
        QTest::newRow("party invite") << TapCase { [] { Service::onPartyInviteTap("p-1"); },
            "🎉 Navigating to Party Lobby - party: p-1",
            [](QWidget* top) {
                auto* lobby = screenAs<PartyLobbyScreen>(top);
                return lobby && lobby->intent == "make_friends" && lobby->partyId == std::optional<QString>("p-1");
            } };
        QTest::newRow("friend request") << TapCase { [] { Service::onFriendRequestTap(); },
            "👥 Navigating to Friends Screen (requests)",
            [](QWidget* top) {
                // A request's notification opens the friends screen on its Requests tab.
                auto* friends = screenAs<FriendsScreen>(top);
                return friends && friends->initialTabIndex == 1 && friends->currentTab() == 1
                    && friends->shownBody() == QLatin1String("requests");
            } };
        QTest::newRow("friend accepted") << TapCase { [] { Service::onFriendAcceptedTap("u-5"); },
            "🤝 Navigating to DM Chat - friend: u-5", dm("u-5", "", std::nullopt) };
        QTest::newRow("credits wallet") << TapCase { [] { Service::onCoinsNotificationTap(); },
            "💰 Navigating to Credits Wallet", [](QWidget* top) { return screenAs<CreditsWalletScreen>(top); } };
        // The shell must open fresh, with neither a session to resume nor a first message to send.
        QTest::newRow("engagement: chat home")
            << TapCase { [] { Service::onEngagementTap("chat_home"); }, "🚀 Navigating to engagement screen: chat_home",
                   [](QWidget* top) {
                       auto* shell = screenAs<ChatHomeWrapper>(top);
                       return shell && !shell->sessionId && !shell->initialMessage;
                   } };
        // The screen is pushed on its own here, and it must be told that it is not active.
        QTest::newRow("engagement: connect home") << TapCase { [] { Service::onEngagementTap("connect_home"); },
            "🚀 Navigating to engagement screen: connect_home",
            [](QWidget* top) {
                auto* connect = screenAs<ConnectHomeScreenV2>(top);
                return connect && !connect->isActive;
            } };
        QTest::newRow("engagement: room browser") << TapCase { [] { Service::onEngagementTap("room_browser"); },
            "🚀 Navigating to engagement screen: room_browser",
            [](QWidget* top) { return screenAs<RoomBrowserScreen>(top); } };
        // Goes back to the bottom of the stack instead of pushing: of the splash and the label
        // over it, the splash alone may remain. The depth is read through AppNavigator, as the
        // check receives nothing but the top screen.
        QTest::newRow("engagement: main")
            << TapCase { [] { Service::onEngagementTap("main"); }, "🚀 Navigating to engagement screen: main",
                   [](QWidget* top) {
                       Navigator* navigator = AppNavigator::state();
                       return navigator->depth() == 1 && screenAs<EnhancedSplashScreen>(top);
                   } };
        QTest::newRow("missed call") << TapCase { [] { Service::onMissedCallTap("u-8", "Noor"); },
            "📞 Navigating to DM Chat for missed call - caller: Noor", dm("u-8", "Noor", std::nullopt) };
        // The log line keeps the empty name, so it ends in a space, while the chat is titled
        // Missed Call.
        QTest::newRow("missed call without a name") << TapCase { [] { Service::onMissedCallTap("u-8", ""); },
            "📞 Navigating to DM Chat for missed call - caller: ", dm("u-8", "Missed Call", std::nullopt) };
        // Opens the same screen as the connect_home engagement, so the log line is what tells the
        // two callbacks apart.
        QTest::newRow("surge") << TapCase { [] { Service::onSurgeOnlineTap(); },
            "🔥 Navigating to Connect Home for surge",
            [](QWidget* top) {
                auto* connect = screenAs<ConnectHomeScreenV2>(top);
                return connect && !connect->isActive;
            } };
    }

    // The push whose notification launched the app waits for the tap callbacks, then opens its
    // screen.
    void theLaunchingPushOpensItsScreen()
    {
        FakePushMessaging* push = FakePushMessaging::install();
        FakeLocalNotifications::install();
        // Set before the start, because the launching push is asked for while the services come
        // up. The type low_coin_balance is what leads to the wallet.
        push->initialMessage = RemoteMessage { "m-1", { { "type", "low_coin_balance" } }, "Coins", "Running low" };
        startApp();
        // The splash is on top at first, so the wallet is awaited; the test touches neither the
        // clock nor the callbacks to help it along.
        QVERIFY(QTest::qWaitFor([&] { return screenAs<CreditsWalletScreen>(navigator().currentScreen()); }));
    }

    // The callbacks stay installed after the root view is gone; without a navigator they only log.
    void aTapWithoutANavigatorDoesNothing()
    {
        startApp();
        m_app.reset();
        LogCapture log;
        EnhancedNotificationService::onFriendRequestTap();
        EnhancedNotificationService::onEngagementTap(QStringLiteral("main"));
        // Compares the complete log, so anything more that a callback wrote after its first line
        // would fail here.
        QCOMPARE(log.lines(),
            (QStringList { "👥 Navigating to Friends Screen (requests)", "🚀 Navigating to engagement screen: main" }));
    }

    // Lets the lock time out, performs one kind of activity and checks whether it takes the lock
    // back. The counts column is the whole expectation: lock and timer are both on again, or both
    // still off.
    void tenIdleMinutesReleaseTheWakelockAndActivityTakesItBack()
    {
        QFETCH(QString, activity);
        QFETCH(bool, counts);
        startApp();
        LogCapture log;
        // One millisecond short of the timeout nothing may be released yet; the next one releases
        // the lock exactly once.
        clock().advance(MyAppState::kWakelockTimeoutMs - 1);
        QCOMPARE(m_wakelock->disableCount, 0);
        clock().advance(1);
        QCOMPARE(m_wakelock->disableCount, 1);
        QVERIFY(!m_wakelock->enabled());
        QVERIFY(log.lines().contains("Wakelock timeout reached after 10 minutes of inactivity"));

        // The splash has handed over to the sign-in screen by now.
        QWidget* screen = navigator().currentScreen();
        const QPointF centre = QRectF(screen->rect()).center();
        if (activity == "tap") {
            QTest::mouseClick(screen, Qt::LeftButton);
        } else if (activity == "pan") {
            // No button causes a move event, but the left one is held during it, and that makes it
            // a pan. The hover case below differs in this one argument and must not count.
            QMouseEvent move(QEvent::MouseMove, centre, centre, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(screen, &move);
        } else if (activity == "scroll") {
            // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
            QWheelEvent wheel(centre, screen->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(screen, &wheel);
        } else if (activity == "hover") {
            QMouseEvent move(QEvent::MouseMove, centre, centre, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(screen, &move);
        } else if (activity == "key") {
            QTest::keyClick(screen, Qt::Key_A);
        } else if (activity == "outside the app") {
            // A window without a parent, so its click does not pass through the app's widgets.
            QWidget other;
            QTest::mouseClick(&other, Qt::LeftButton);
        } else {
            // A view that scrolls, inside the app or in a window of its own.
            QScrollArea* area = new QScrollArea(activity == "scroll outside the app" ? nullptr : screen);
            // Owns the area only when it has no parent. One inside the app belongs to the screen,
            // and holding it here as well would delete it twice.
            const std::unique_ptr<QScrollArea> outside(area->parent() ? nullptr : area);
            auto* content = new QWidget;
            content->resize(100, 5000);
            area->setWidget(content);
            area->show();
            // Without a range the bar would clamp 400 to 0 and nothing would scroll, and the row
            // for a scroll outside the app would then pass without testing anything. Content 5000
            // pixels high makes sure of the range.
            QVERIFY(area->verticalScrollBar()->maximum() > 0);
            if (activity == "keyboard scroll")
                QTest::keyClick(area, Qt::Key_PageDown);
            else
                area->verticalScrollBar()->setValue(400); // as the chat follows a reply
            QVERIFY(area->verticalScrollBar()->value() > 0);
        }
        // Lets the lock's switch finish, as it may be answered through the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(m_wakelock->enabled(), counts);
        QCOMPARE(m_app->state().isWakelockTimerActive(), counts);
        // Where the activity does not count, the lock stays released and there is no new timeout
        // to follow.
        if (!counts)
            return;
        // The ten minutes start again from the activity.
        clock().advance(MyAppState::kWakelockTimeoutMs - 1);
        QVERIFY(m_wakelock->enabled());
        clock().advance(1);
        QVERIFY(!m_wakelock->enabled());
    }
    void tenIdleMinutesReleaseTheWakelockAndActivityTakesItBack_data()
    {
        QTest::addColumn<QString>("activity");
        QTest::addColumn<bool>("counts");
        QTest::newRow("tap") << "tap" << true;
        QTest::newRow("pan") << "pan" << true;
        QTest::newRow("scroll") << "scroll" << true;
        QTest::newRow("hover") << "hover" << false;
        QTest::newRow("key") << "key" << false;
        QTest::newRow("outside the app") << "outside the app" << false;
        // Any scroll of a view, not only one by wheel or drag.
        QTest::newRow("keyboard scroll") << "keyboard scroll" << true;
        // Setting the scroll bar from code must count as well, so that a view following new
        // content keeps the screen awake with no input at all.
        QTest::newRow("scroll by the app") << "scroll by the app" << true;
        QTest::newRow("scroll outside the app") << "scroll outside the app" << false;
    }

    // A scroll ten seconds before the timeout starts the ten minutes again: the lock is never let go.
    void aScrollJustBeforeTheTimeoutKeepsTheLock()
    {
        QFETCH(bool, byKeyboard);
        startApp();
        // With the ten-minute timeout this is 600,000 - 10,000 = 590,000 ms, so 10 s are left on
        // the first timer.
        clock().advance(MyAppState::kWakelockTimeoutMs - 10'000);
        // The splash has handed over to the sign-in screen by now.
        auto* area = new QScrollArea(navigator().currentScreen());
        auto* content = new QWidget;
        content->resize(100, 5000);
        area->setWidget(content);
        area->show();
        if (byKeyboard)
            QTest::keyClick(area, Qt::Key_PageDown);
        else
            area->verticalScrollBar()->setValue(400);
        QVERIFY(area->verticalScrollBar()->value() > 0);
        // Had the scroll not restarted the timer, the old one would run out 10 s into this step.
        clock().advance(MyAppState::kWakelockTimeoutMs - 1);
        QVERIFY(m_wakelock->enabled());
        // Checked besides enabled(), which would also be true if the lock had been released and
        // taken again.
        QCOMPARE(m_wakelock->disableCount, 0);
        clock().advance(1);
        QVERIFY(!m_wakelock->enabled());
    }
    void aScrollJustBeforeTheTimeoutKeepsTheLock_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("keyboard scroll") << true;
        QTest::newRow("scroll by the app") << false;
    }

    // The platform answers one switch at a time; a release asked for while the lock is still being
    // taken is applied after it, not lost.
    void aReleaseWhileTheLockIsBeingTakenWins()
    {
        startApp();
        // From here on the fake leaves a switch unanswered until complete() is called. Set after
        // the start, so that the start-up itself is not held up.
        m_wakelock->hold = Completion();
        QTest::mouseClick(navigator().currentScreen(), Qt::LeftButton);
        QCOMPARE(m_wakelock->enableCount, 1);
        m_app->state().didChangeAppLifecycleState(AppLifecycleState::inactive);
        // The release has been asked for but must not reach the platform while the take is still
        // open.
        QCOMPARE(m_wakelock->disableCount, 0);
        m_wakelock->hold->complete();
        // Retried, because the waiting release may go out only once the event loop has run after
        // the completion.
        QTRY_COMPARE(m_wakelock->disableCount, 1);
        QVERIFY(!m_wakelock->enabled());
        // The release stands: nothing takes the lock a second time after it.
        QCOMPARE(m_wakelock->enableCount, 1);
    }

    void theLifecycleSwitchesTheWakelockAndIsTracked()
    {
        QFETCH(AppLifecycleState, state);
        QFETCH(QStringList, events);
        QFETCH(QString, action);
        QFETCH(bool, awake);
        startApp();
        // Empties the list of start-up events, so that the comparison below sees the state change
        // alone.
        m_fixture->events.take();
        // Switched on by hand, so a row that expects the lock to be off proves a release and not
        // merely a lock that was never taken.
        m_wakelock->enable();
        m_app->state().didChangeAppLifecycleState(state);
        QCoreApplication::processEvents();
        const QList<TrackedEvents::Event> tracked = m_fixture->events.take();
        QCOMPARE(TrackedEvents::names(tracked), events);
        // The action belongs to the last event, app_lifecycle. Rows without an action must have no
        // properties there, or no event at all.
        if (!action.isEmpty())
            QCOMPARE(tracked.last().properties, (QVariantMap { { "action", action } }));
        else
            QVERIFY(tracked.isEmpty() || tracked.last().properties.isEmpty());
        QCOMPARE(m_wakelock->enabled(), awake);
        QCOMPARE(m_app->state().isWakelockTimerActive(), awake);
    }
    void theLifecycleSwitchesTheWakelockAndIsTracked_data()
    {
        QTest::addColumn<AppLifecycleState>("state");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("awake");
        // The order of the names matters: the foreground or background event comes first, then
        // app_lifecycle with the matching action.
        QTest::newRow("resumed") << AppLifecycleState::resumed << QStringList { "app_foreground", "app_lifecycle" }
                                 << "foreground" << true;
        QTest::newRow("inactive") << AppLifecycleState::inactive << QStringList { "app_background", "app_lifecycle" }
                                  << "background" << false;
        QTest::newRow("paused") << AppLifecycleState::paused << QStringList { "app_background", "app_lifecycle" }
                                << "background" << false;
        // Hidden and detached release the lock and stop its timer like the background states, but
        // nothing is tracked for them.
        QTest::newRow("hidden") << AppLifecycleState::hidden << QStringList {} << "" << false;
        QTest::newRow("detached") << AppLifecycleState::detached << QStringList {} << "" << false;
    }

    // Suspended maps to paused, not to hidden. None of the four desktop states leads to detached,
    // so the row for it above has to pass the state in directly.
    void theDesktopsApplicationStatesMapToTheLifecycle()
    {
        QCOMPARE(appLifecycleStateOf(Qt::ApplicationActive), AppLifecycleState::resumed);
        QCOMPARE(appLifecycleStateOf(Qt::ApplicationInactive), AppLifecycleState::inactive);
        QCOMPARE(appLifecycleStateOf(Qt::ApplicationHidden), AppLifecycleState::hidden);
        QCOMPARE(appLifecycleStateOf(Qt::ApplicationSuspended), AppLifecycleState::paused);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestMyApp)
#include "tst_my_app.moc"
