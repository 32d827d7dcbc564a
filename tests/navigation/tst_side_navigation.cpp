/*
 * Checks the side menu from its entries to its loads, caches and paywall, against a fake server
 * and an in-memory preference store. Most tests sign in, register the server's answers, open the
 * menu through openMenu() and wait with settle() before they read rows, preferences or recorded
 * requests; preparation comes first because opening starts the loads. Others call
 * NavigationService or PaywallPresenter directly, without a menu. The fixture's clock drives the
 * drawer's slide, while replies arrive through the real event loop, so tests advance the one and
 * wait for the other. Flag overrides outlive a fixture and are removed in cleanup().
 */
#include "app/config/feature_flags.h"
#include "app/core/design/drawer_scaffold.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/coins/paywall_presenter.h"
#include "app/features/coins/subscription_paywall_screen.h"
#include "app/features/navigation/services/navigation_service.h"
#include "app/features/navigation/side_navigation_screen.h"
#include "app/features/navigation/state/navigation_controller.h"
#include "app/features/navigation/state/navigation_state.h"
#include "app/features/navigation/widgets/navigation_menu_item_widget.h"
#include "app/features/navigation/widgets/navigation_menu_list.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/features/settings/settings_screen.h"
#include "app/features/settings/support_and_feedback_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/main/app_routes.h"
#include "app/services/storage_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

namespace {

// Compared with row titles letter for letter, both in the expected lists and by tapRow().
const QString kUpgrade = QStringLiteral("Upgrade to Premium");
// The order counts, since whole lists are compared. When the upgrade entry is expected it is put
// in front of these four.
const QStringList kAlwaysListed { "Edit Profile", "Settings", "Support & Feedback", "Terms & Privacy" };

// Five past sessions, the oldest first.
Json fiveSessions()
{
    // Timestamps rise with the number, from 1000 for s-1 to 5000 for s-5, so the three newest are
    // s-5, s-4 and s-3. Being listed oldest first, they show that the loads reorder them. The same
    // object serves as server reply and as cached text.
    Json sessions = Json::array();
    for (int i = 1; i <= 5; ++i)
        sessions.push_back({ { "session_id", "s-" + std::to_string(i) }, { "timestamp", 1000.0 * i },
            { "title", "Session " + std::to_string(i) } });
    return { { "sessions", sessions }, { "error", nullptr }, { "count", 5 } };
}

// The argument changes is_paid_user and nothing else. Reply and cached copy are both built here,
// so their dumps can be compared as text.
Json userRecord(bool paid)
{
    return { { "user_id", "u-1" }, { "first_name", "Ada" }, { "last_name", "Lovelace" }, { "email", "ada@example.com" },
        { "phone_number", nullptr }, { "handle", "ada" }, { "handle_updated_at", nullptr }, { "is_paid_user", paid },
        { "avatar_url", nullptr } };
}

// Joins the ids in list order, so one comparison covers content, order and length. A session
// without an id shows as "?" and cannot go unnoticed.
QString sessionIds(const QList<SessionsData>& sessions)
{
    QStringList ids;
    for (const SessionsData& session : sessions)
        ids << session.sessionId.value_or("?");
    return ids.join(',');
}

// A null screen gives false, so the caller needs no check of its own.
template <class T> bool isScreen(QWidget* screen)
{
    return dynamic_cast<T*>(screen) != nullptr;
}

} // namespace

// QTest::addColumn and QFETCH carry values through QVariant, which needs this type to be declared
// as a metatype. It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PaywallRequestResult)

class TestSideNavigation : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_fixture;
    // Empty until the first openMenu(). Tests that work on a service or on a navigator of their
    // own leave it so.
    std::unique_ptr<Navigator> m_navigator;
    // Set together with the navigator and pushed onto it, so it is usable once openMenu() has run.
    QPointer<DrawerScaffold> m_host;

    // Valid between init() and cleanup(), like prefs(), which goes through it.
    ApiTestFixture& f() { return *m_fixture; }
    InMemoryKeyValueStore& prefs() { return f().env.preferences(); }

    // For preferences that hold text: std::get throws if the stored value has another type, as
    // with the boolean "is_premium_user". A missing key gives nullopt.
    std::optional<QString> cached(const QString& key)
    {
        const std::optional<PrefValue> value = prefs().value(key);
        return value ? std::optional<QString>(std::get<QString>(*value)) : std::nullopt;
    }
    QString cachedJson(const QString& key) { return cached(key).value_or("<none>"); }

    // A signed-in user "u-1" and a backend that answers every query of the menu.
    void signIn()
    {
        // The id and the token are both stored before this returns, as waitForTask() waits for the
        // save. The fixture's authentication client is not touched; the paywall test signs that in
        // separately.
        prefs().setValue("user_id", QStringLiteral("u-1"));
        const std::optional<QString> token = FakeAuthClient::idTokenExpiringIn(3600);
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
    }
    // A later on() for the same path takes over from these answers. The tests that hold back
    // /getUserInfo rely on this by registering their own reply after calling here.
    void answerEverything(bool paid = false)
    {
        f().server.on("GET", "/getUserInfo", FakeResponse::json(userRecord(paid)));
        f().server.on("GET", "/getPastSessions", FakeResponse::json(fiveSessions()));
        f().server.on("GET", "/getCurrentStreak",
            FakeResponse::json(
                { { "message", "ok" }, { "user_id", "u-1" }, { "current_streak", 3 }, { "all_time_high_streak", 7 } }));
        f().server.on(
            "GET", "/getIntake", FakeResponse::json({ { "progress", { { "completed", 4 }, { "total", 18 } } } }));
    }

    // A host screen on a navigator with the side menu as its end drawer, opened.
    SideNavigationScreen* openMenu()
    {
        // Navigator and host are built on the first call and kept, so a further call reopens the
        // drawer on the same host. The drawer gets a function that makes a menu, not a menu, which
        // lets a later opening start with a fresh one.
        if (!m_navigator) {
            m_navigator = std::make_unique<Navigator>();
            AppRoutes::install(*m_navigator);
            m_navigator->resize(420, 800);
            m_host = new DrawerScaffold(new QWidget, [] { return new SideNavigationScreen; });
            m_navigator->push(m_host);
            m_navigator->show();
        }
        m_host->openEndDrawer();
        // Runs the slide to its end, so the menu is returned in its final place. The pointer is
        // good until the drawer is closed and drops the menu; keep a QPointer when a test goes
        // past that.
        f().clock.advance(DrawerScaffold::kSlideDurationMs);
        return qobject_cast<SideNavigationScreen*>(m_host->endDrawer());
    }
    // Waits in the real event loop, for five seconds by default, and does not move the fixture's
    // clock. It returns false on a timeout, so the result has to be checked.
    static bool settle(SideNavigationScreen* menu)
    {
        return QTest::qWaitFor([menu] { return !menu->controller().isInitializing(); });
    }

    // Returns right after the click, because the click may push a screen or rebuild the rows that
    // the loop is walking through.
    void tapRow(SideNavigationScreen* menu, const QString& title)
    {
        for (NavigationMenuItemWidget* row : menu->menuList().rows()) {
            if (row->title() == title) {
                WidgetTest::click(row);
                return;
            }
        }
        // QFAIL marks the test as failed and leaves this helper, but the calling test carries on
        // with its next line.
        QFAIL(qPrintable("no row " + title));
    }

private slots:
    void init()
    {
        // Runs before each data row. Storage and flags are initialised after the new fixture
        // exists, so they start over with it.
        m_fixture = std::make_unique<ApiTestFixture>();
        StorageService::instance().init();
        FeatureFlags::init();
    }
    void cleanup()
    {
        // Overrides are static and would carry over into the next row. Removing one is done for
        // tests that never set it as well.
        FeatureFlags::removeOverride(QStringLiteral("monetization_full_ui"));
        // The menus go with their navigator while the fixture's server and clock still exist.
        m_navigator.reset();
        m_fixture.reset();
    }

    // "Upgrade to Premium" is listed while the paid plans are on and the user is not known to be
    // premium: by the backend's record, the cached record when the backend fails, or a local flag
    // set after a purchase.
    void theUpgradeEntryFollowsTheFlagAndPremiumStatus()
    {
        QFETCH(bool, flag);
        QFETCH(QString, backend);
        QFETCH(QString, cachedRecord);
        QFETCH(QString, localFlag);
        QFETCH(bool, listed);
        // Rows with the flag off set no override at all, so they also rely on the flag being off
        // by default.
        if (flag)
            FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        signIn();
        // A closed port makes the requests fail on connecting, so there is no reply to read.
        // backendFailuresAreLoggedAndFallBack() covers the other kind of failure, a reply with
        // status 500.
        if (backend == "fails")
            f().pointAtClosedPort();
        else
            answerEverything(backend == "paid");
        if (!cachedRecord.isEmpty()) {
            Json record = userRecord(cachedRecord == "paid");
            prefs().setValue("cached_user_data", WireJson::dump(record));
        }
        if (!localFlag.isEmpty())
            prefs().setValue(localFlag, true);

        // Flag, answers and preferences must all be in place by now, as the opening reads them.
        SideNavigationScreen* menu = openMenu();
        QVERIFY(settle(menu));
        QVERIFY(!menu->isShowingLoading());
        const QStringList expected = listed ? QStringList { kUpgrade } + kAlwaysListed : kAlwaysListed;
        QCOMPARE(menu->menuList().titles(), expected);
    }
    void theUpgradeEntryFollowsTheFlagAndPremiumStatus_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("cachedRecord");
        QTest::addColumn<QString>("localFlag");
        QTest::addColumn<bool>("listed");
        QTest::newRow("flag off") << false << "free"
                                  << ""
                                  << "" << false;
        QTest::newRow("flag on, free user") << true << "free"
                                            << "free"
                                            << "" << true;
        // The two records disagree on purpose: the cached one says free, the backend says paid,
        // and the entry disappears, so the fresh record outweighs the cached one.
        QTest::newRow("flag on, the backend says paid") << true << "paid"
                                                        << "free"
                                                        << "" << false;
        // Both records say free, yet the flag left by the purchase hides the entry, so a backend
        // that lags behind does not offer the upgrade again.
        QTest::newRow("flag on, bought premium") << true << "free"
                                                 << "free"
                                                 << "is_premium_user" << false;
        QTest::newRow("flag on, paid-user flag") << true << "free"
                                                 << ""
                                                 << "is_paid_user" << false;
        // The counterpart of the row with a paid backend: with no fresh record to be had, the
        // cached "paid" is enough to hide the entry.
        QTest::newRow("offline: the cached record decides") << true << "fails"
                                                            << "paid"
                                                            << "" << false;
        // Not knowing the status counts as not premium, so the entry is offered.
        QTest::newRow("offline, nothing known: the flag alone decides") << true << "fails"
                                                                        << ""
                                                                        << "" << true;
        QTest::newRow("offline, flag off") << false << "fails"
                                           << ""
                                           << "" << false;
    }

    // The upgrade entry opens the paywall with the menu's source and, once it has closed,
    // refreshes the menu: a purchase recorded meanwhile takes the entry away.
    void upgradingRefreshesTheMenu()
    {
        FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        signIn();
        answerEverything();
        SideNavigationScreen* menu = openMenu();
        QVERIFY(settle(menu));
        QCOMPARE(menu->menuList().titles().value(0), kUpgrade);
        // Taken once the first loads have ended, so that a higher number later can be put down to
        // the refresh.
        const int requestsBefore = f().server.requestCount();

        tapRow(menu, kUpgrade);
        auto* paywall = dynamic_cast<SubscriptionPaywallScreen*>(m_navigator->currentScreen());
        QVERIFY(paywall);
        // The text that PaywallPresenter gives for the source "side_navigation_screen", as
        // contextMessagesBySource() lists it.
        QCOMPARE(paywall->contextMessage, std::optional<QString>("Unlock premium features"));
        // The menu stays open beneath the paywall.
        QVERIFY(m_host->isEndDrawerOpen());
        // Opening the paywall must not refresh the menu; that is left for its closing.
        QCOMPARE(f().server.requestCount(), requestsBefore);

        // Stands in for a purchase made on the paywall. The server still answers with a free user,
        // so the entry can vanish through this flag alone.
        prefs().setValue("is_premium_user", true);
        m_navigator->pop();
        // Waits for a new request before settle(): until the refresh has begun the menu still
        // counts as initialised, and settle() would return at once with the old rows.
        QVERIFY(QTest::qWaitFor([&] { return f().server.requestCount() > requestsBefore; }));
        QVERIFY(settle(menu));
        QCOMPARE(menu->menuList().titles(), kAlwaysListed);
    }

    // "Upgrade to Premium" opens a paywall that loads the user's plan and shows it, and closes
    // again; the sanitizer build runs this to see that nothing of the load is freed twice.
    void theUpgradeEntryOpensAWorkingPaywall()
    {
        FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        signIn();
        answerEverything();
        f().server.on("GET", "/checkSubscription",
            FakeResponse::json({ { "active", true }, { "plan_type", "basic" }, { "auto_renew", true } }));
        SideNavigationScreen* menu = openMenu();
        QVERIFY(settle(menu));
        // The session is read as the app reads it, from the signed-in authentication client and
        // after a wait: every await of the load suspends, and the user id comes fresh from it.
        f().auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // The delay runs on the fixture's clock, so a plain qWaitFor() could not get past it. The
        // waits below use ServerTime::runUntil(), which is given that clock, with a limit of
        // 10'000.
        f().auth->fetchDelayMs = 20;
        // The second round opens a paywall after the first has been closed and its load has ended.
        // The plan is asked for once per paywall, so the count is 1 in the first round and 2 in
        // the second.
        for (int round = 0; round < 2; ++round) {
            tapRow(menu, kUpgrade);
            auto* paywall = dynamic_cast<SubscriptionPaywallScreen*>(m_navigator->currentScreen());
            QVERIFY(paywall);
            QVERIFY(ServerTime::runUntil(
                f().clock, [&] { return !paywall->state().isLoading; }, 10'000));
            QCOMPARE(paywall->state().currentTier, SubscriptionTier::basic);
            QCOMPARE(f().server.requestsTo("/checkSubscription").size(), round + 1);
            m_navigator->pop();
            QVERIFY(ServerTime::runUntil(
                f().clock, [&] { return !menu->controller().isInitializing(); }, 10'000));
            // Fetches the menu from the host again, so the next tap goes to the one it holds now
            // and not to an older pointer.
            menu = openMenu();
            // A load left waiting on this test's clock would hold the session's shared fetch.
            QVERIFY(ServerTime::runUntil(
                f().clock, [&] { return !menu->controller().isInitializing(); }, 10'000));
        }
    }

    // How one request to show the paywall ends.
    void thePaywallPresentersResults()
    {
        QFETCH(bool, flag);
        QFETCH(bool, contextGone);
        QFETCH(QString, closing);
        QFETCH(PaywallRequestResult, result);
        QFETCH(QString, logLine);
        if (flag)
            FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        // A navigator of its own instead of openMenu(), since the presenter needs just a page on a
        // stack. It ends with the test function.
        Navigator navigator;
        QPointer<QWidget> page = new QWidget;
        navigator.push(page);
        // Deleting the page clears the QPointer, so the presenter is called with a null context.
        if (contextGone)
            delete page;
        // Has to exist before the call, as the refusals are logged while the presenter runs.
        LogCapture log;
        TaskTest::Running<PaywallRequestResult> running(PaywallPresenter::presentUpgradePaywall(
            page, { { QStringLiteral("source"), QStringLiteral("chat_topics") } }));
        // In the two unavailable rows no paywall is pushed, the cast gives null, and the test goes
        // straight to the result.
        if (auto* paywall = dynamic_cast<SubscriptionPaywallScreen*>(navigator.currentScreen())) {
            QCOMPARE(paywall->contextMessage, std::optional<QString>("Unlock all conversation starters"));
            QCOMPARE(navigator.topRoute()->settings().name, QString("SubscriptionPaywallScreen"));
            if (closing == "subscribed") {
                // A subscription closes the paywall.
                paywall->onSubscribed();
                QCOMPARE(navigator.depth(), 1);
            } else {
                // Two reports in a row leave the paywall on the stack at depth 2, and the pop
                // below closes it. The result must still be the first report, dismissed, although
                // a subscription was reported after it.
                if (closing == "dismissed, then subscribed") {
                    paywall->onDismissed();
                    paywall->onSubscribed();
                    QCOMPARE(navigator.depth(), 2);
                }
                // In the "closed" row this pop is all that happens: no report is made, and the
                // request still has to end as dismissed.
                navigator.pop();
            }
        }
        QCOMPARE(running.finish(), result);
        QCOMPARE(log.lines().contains(logLine), !logLine.isEmpty());
    }
    void thePaywallPresentersResults_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("contextGone");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<PaywallRequestResult>("result");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("flag off") << false << false << "" << PaywallRequestResult::unavailable
                                  << "PaywallPresenter: Upgrade paywall blocked (monetization_full_ui disabled)";
        // The flag is on here, so the missing page is the reason for the refusal and not the flag.
        QTest::newRow("caller gone") << true << true << "" << PaywallRequestResult::unavailable
                                     << "PaywallPresenter: context is no longer mounted";
        QTest::newRow("closed") << true << false << "" << PaywallRequestResult::dismissed << "";
        QTest::newRow("subscribed") << true << false << "subscribed" << PaywallRequestResult::subscribed << "";
        QTest::newRow("first report wins")
            << true << false << "dismissed, then subscribed" << PaywallRequestResult::dismissed << "";
    }

    // Sources are matched exactly and by case: "side_nav" has its own text, while "Side_Nav" is
    // unknown and gets the general one. "side_navigation_screen" expects the same words as that
    // fallback.
    void contextMessagesBySource()
    {
        QCOMPARE(PaywallPresenter::contextMessage("chat_topics"), QString("Unlock all conversation starters"));
        QCOMPARE(PaywallPresenter::contextMessage("side_nav"), QString("Upgrade your experience"));
        QCOMPARE(PaywallPresenter::contextMessage("profile"), QString("Upgrade your experience"));
        QCOMPARE(PaywallPresenter::contextMessage("extension_modal"), QString("Subscribe for unlimited extensions"));
        QCOMPARE(PaywallPresenter::contextMessage("friend_request"), QString("Get more friend requests each month"));
        QCOMPARE(PaywallPresenter::contextMessage("side_navigation_screen"), QString("Unlock premium features"));
        QCOMPARE(PaywallPresenter::contextMessage("Side_Nav"), QString("Unlock premium features"));
    }

    // Each entry pushes its screen over the host, leaving the menu open beneath it.
    void theEntriesOpenTheirScreens()
    {
        QFETCH(QString, title);
        QFETCH(QString, screen);
        signIn();
        answerEverything();
        SideNavigationScreen* menu = openMenu();
        QVERIFY(settle(menu));
        tapRow(menu, title);
        QWidget* top = m_navigator->currentScreen();
        // Tests the top screen against all four types and then looks up the expected name.
        // QMap::value() gives false for a name that is not listed, so a misspelt row fails too.
        const QMap<QString, bool> kinds { { "ProfileEditScreen", isScreen<ProfileEditScreen>(top) },
            { "SettingsScreen", isScreen<SettingsScreen>(top) },
            { "SupportAndFeedbackScreen", isScreen<SupportAndFeedbackScreen>(top) },
            { "TermsAndPrivacy", isScreen<TermsAndPrivacy>(top) } };
        QVERIFY2(kinds.value(screen), qPrintable(screen));
        // Host and pushed screen make 2; the open drawer belongs to the host and is no route of
        // its own.
        QCOMPARE(m_navigator->depth(), 2);
        m_navigator->pop();
        QVERIFY(m_host->isEndDrawerOpen());
        // The very menu that was tapped must still be there, not a new one built on the way back.
        QCOMPARE(m_host->endDrawer(), menu);
    }
    void theEntriesOpenTheirScreens_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("screen");
        QTest::newRow("edit profile") << "Edit Profile"
                                      << "ProfileEditScreen";
        QTest::newRow("settings") << "Settings"
                                  << "SettingsScreen";
        QTest::newRow("support") << "Support & Feedback"
                                 << "SupportAndFeedbackScreen";
        QTest::newRow("terms") << "Terms & Privacy"
                               << "TermsAndPrivacy";
    }

    // The rows' icons, and the terms entry's title in the app's language, following a change.
    void theRowsIconsAndTheLocalisedTermsEntry()
    {
        // Turned on so that the icon of the upgrade entry is covered as well.
        FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        // Declared before the menu that becomes its child. Locals are destroyed in reverse, so the
        // menu goes first and its parent never tries to delete an object on the stack.
        QWidget scope;
        scope.setLocale(QLocale("hi"));
        AppLocalizations::setScope(&scope, &lookupAppLocalizations("hi"));
        SideNavigationScreen menu(&scope);
        QVERIFY(settle(&menu));
        QStringList icons;
        for (NavigationMenuItemWidget* row : menu.menuList().rows())
            icons << MaterialIcons::name(row->icon());
        // In row order: upgrade, edit profile, settings, support, terms.
        QCOMPARE(icons,
            (QStringList {
                "workspace_premium", "person_outline", "settings", "support_agent", "privacy_tip_outlined" }));
        QCOMPARE(menu.menuList().titles().last(), lookupAppLocalizations("hi").terms_privacy());
        QVERIFY(menu.menuList().titles().last() != "Terms & Privacy");

        // The strings are exchanged before the locale, because setLocale() sends its change event
        // at once, and a title read during that event has to find the English strings already
        // there.
        AppLocalizations::setScope(&scope, &lookupAppLocalizations("en"));
        scope.setLocale(QLocale("en"));
        QCOMPARE(menu.menuList().titles().last(), QString("Terms & Privacy"));
    }

    // One opening fills every cache the menu keeps, from the signed-in user's records.
    void anOpeningFillsTheCaches()
    {
        signIn();
        answerEverything();
        SideNavigationScreen* menu = openMenu();
        QVERIFY(settle(menu));

        QCOMPARE(cached("userName"), std::optional<QString>("Ada Lovelace"));
        // The reply is kept whole, whereas streaks and intake are cached in a reduced form: the
        // streak's message and user id are dropped and its keys renamed, and of the intake just
        // the inner progress object stays.
        QCOMPARE(cachedJson("cached_user_data"), WireJson::dump(userRecord(false)));
        QCOMPARE(cached("userHandle"), std::optional<QString>("ada"));
        QCOMPARE(cachedJson("cached_sessions"), WireJson::dump(fiveSessions()));
        QCOMPARE(cachedJson("cached_streaks"), QString(R"({"currentStreak":3,"allTimeHighStreak":7})"));
        QCOMPARE(cachedJson("cached_intake"), QString(R"({"completed":4,"total":18})"));

        const NavigationState& state = menu->controller().state();
        QCOMPARE(state.userStats(), std::optional<UserStats>(UserStats { false }));
        QCOMPARE(state.onboardingProgress(), std::optional<OnboardingProgress>(OnboardingProgress { 4, 18 }));
        // Five sessions are cached above, but the state holds the newest three, newest first.
        QCOMPARE(sessionIds(state.recentSessions()), QString("s-5,s-4,s-3"));
        // No load may ask for another user or leave the id out, whichever path it goes to.
        for (const RecordedRequest& request : f().server.requests())
            QCOMPARE(request.queryValue("user_id"), QString("u-1"));
    }

    // The loads each fall back to what they can: the cached progress and sessions without a
    // request, 0 of 18 for an intake reply without progress, none once the intake is complete.
    void theLoadsReadTheirCachesFirst()
    {
        signIn();
        answerEverything();
        NavigationService service;
        // The total is left out: completed 2 is read as 2 of 18, so 18 is what the service assumes
        // when none is stored.
        prefs().setValue("cached_intake", QStringLiteral(R"({"completed":2})"));
        prefs().setValue("cached_sessions", WireJson::dump(fiveSessions()));
        QCOMPARE(TaskTest::waitForTask(service.loadOnboardingProgress()),
            std::optional<OnboardingProgress>(OnboardingProgress { 2, 18 }));
        QCOMPARE(sessionIds(TaskTest::waitForTask(service.loadRecentSessions())), QString("s-5,s-4,s-3"));
        // Both results came from the preferences. The answers registered above would have given 4
        // of 18, so a request would have shown in the progress as well.
        QCOMPARE(f().server.requestCount(), 0);

        // The refresh goes to the server although a cached value exists. A reply without progress
        // becomes 0 of 18 and replaces the 2 stored before.
        f().server.on("GET", "/getIntake", FakeResponse::json({ { "message", "no answers yet" } }));
        QCOMPARE(TaskTest::waitForTask(service.refreshOnboardingProgress()),
            std::optional<OnboardingProgress>(OnboardingProgress { 0, 18 }));
        QCOMPARE(cachedJson("cached_intake"), QString(R"({"completed":0,"total":18})"));

        // Completion is checked ahead of the request: the refresh returns nothing, removes the
        // cached progress, and /getIntake stays at the one call made above.
        prefs().setValue("In_take_status", true);
        LogCapture log;
        QCOMPARE(TaskTest::waitForTask(service.refreshOnboardingProgress()), std::optional<OnboardingProgress>());
        QVERIFY(!cached("cached_intake"));
        QVERIFY(log.lines().contains("User has completed all intake questions"));
        QCOMPARE(f().server.requestsTo("/getIntake").size(), 1);
    }

    // With the intake complete the menu has no progress, so the opening also rebuilds the cached
    // progress, which removes it.
    void aCompletedIntakeClearsTheCachedProgress()
    {
        signIn();
        answerEverything();
        prefs().setValue("In_take_status", true);
        prefs().setValue("cached_intake", QStringLiteral(R"({"completed":17,"total":18})"));
        SideNavigationScreen* menu = openMenu();
        QVERIFY(settle(menu));
        // The removal may come after the menu has finished initialising, so it is waited for on
        // its own.
        QVERIFY(QTest::qWaitFor([&] { return !cached("cached_intake"); }));
        QCOMPARE(menu->controller().state().onboardingProgress(), std::optional<OnboardingProgress>());
        // The preference alone settles that the intake is complete, although the server had 4 of
        // 18 ready.
        QVERIFY(f().server.requestsTo("/getIntake").isEmpty());
    }

    // A cached "null null" name gives way to the name the session store keeps; the cached record's
    // names win over both.
    void theCachedNameIsRepaired()
    {
        QFETCH(QString, cachedName);
        QFETCH(QString, storedName);
        QFETCH(bool, withRecord);
        QFETCH(QString, expected);
        prefs().setValue("userName", cachedName);
        // Two keys that differ by one underscore: "userName" is the menu's cached name,
        // "user_name" the one the session store keeps.
        prefs().setValue("user_name", storedName);
        if (withRecord)
            prefs().setValue("cached_user_data", WireJson::dump(userRecord(false)));
        // No sign-in and no server answers are set up, as this load works from the preferences.
        // The stats are the same in every row, with a record or without; the effect on the stored
        // name is what the rows vary.
        const std::optional<UserStats> stats = NavigationService().loadCachedUserStats();
        QCOMPARE(stats, std::optional<UserStats>(UserStats { false }));
        QCOMPARE(cached("userName").value_or("<none>"), expected);
    }
    void theCachedNameIsRepaired_data()
    {
        QTest::addColumn<QString>("cachedName");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null null") << "null null"
                                   << "Mira" << false << "Mira";
        QTest::newRow("empty") << ""
                               << "Mira" << false << "Mira";
        // The stored name is as unusable as the cached one, so there is nothing to repair with and
        // the text stays.
        QTest::newRow("stored null null too") << "null null"
                                              << "null null" << false << "null null";
        // A usable cached name is kept even though the session store has a different one.
        QTest::newRow("a real name stays") << "Noor"
                                           << "Mira" << false << "Noor";
        // First and last name of the record are joined, "Ada" and "Lovelace", and win although
        // "Mira" is at hand.
        QTest::newRow("the record's names") << "null null"
                                            << "Mira" << true << "Ada Lovelace";
    }

    // A failing backend reaches nobody: each load logs its error, the caches stay as they were,
    // and the entries show.
    void backendFailuresAreLoggedAndFallBack()
    {
        FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        signIn();
        f().server.on("GET", "/getUserInfo", FakeResponse::json({ { "error", "Down" } }, 500));
        f().server.on("GET", "/getIntake", FakeResponse::json({ { "error", "Down" } }, 500));
        f().server.on("GET", "/getPastSessions", FakeResponse::json({ { "error", "Down" } }, 500));
        // Stored beforehand so that the end of the test can show that a failed load does not erase
        // it.
        prefs().setValue("userName", QStringLiteral("Ada Lovelace"));
        LogCapture log;
        SideNavigationScreen* menu = openMenu();
        QVERIFY(settle(menu));
        // Two requests, because the first failure leaves the menu without progress and the opening
        // then tries to rebuild the cached progress, which asks again.
        QVERIFY(QTest::qWaitFor([&] { return f().server.requestsTo("/getIntake").size() == 2; }));
        // The text after the prefix comes from the "error" field of the reply. Comparing the whole
        // list also requires the line to be logged once and no more.
        QCOMPARE(log.linesStartingWith("Error fetching fresh stats: "),
            QStringList { "Error fetching fresh stats: ApiException: Down" });
        QCOMPARE(log.linesStartingWith("Error loading recent sessions: "),
            QStringList { "Error loading recent sessions: ApiException: Down" });
        // The second request may have arrived while its reply is still on the way, so the second
        // log line needs a wait of its own.
        QVERIFY(
            QTest::qWaitFor([&] { return log.linesStartingWith("API error loading intake progress: ").size() == 2; }));
        // With the backend down and no record cached the user is not known to be premium, so the
        // upgrade entry is offered.
        QCOMPARE(menu->menuList().titles(), QStringList { kUpgrade } + kAlwaysListed);
        QCOMPARE(cached("userName"), std::optional<QString>("Ada Lovelace"));
        for (const char* key : { "cached_user_data", "cached_sessions", "cached_streaks", "cached_intake" })
            QVERIFY2(!cached(key), key);
    }

    // Stats read from the caches show the entries at once, before the requests end; when the
    // caches cannot be read the busy ring stays until every load has ended.
    void theLoadingRingWaitsForWhatIsKnown()
    {
        QFETCH(QString, cachedRecord);
        QFETCH(bool, cachedStats);
        signIn();
        answerEverything();
        QPointer<ResponseWriter> held;
        // Keeps the request open: the handler just stores the writer, and the reply ends when the
        // test calls finish(). This freezes the menu in the middle of loading.
        f().server.on("GET", "/getUserInfo",
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        if (!cachedRecord.isEmpty())
            prefs().setValue("cached_user_data", cachedRecord);
        SideNavigationScreen* menu = openMenu();
        // Once the user request hangs and the intake request has gone out, the opening has got far
        // enough for the menu's look to be judged.
        QVERIFY(QTest::qWaitFor([&] { return held && f().server.requestsTo("/getIntake").size() == 1; }));
        QCoreApplication::processEvents();
        // Ring and entries exclude each other: one is visible exactly when the other is not.
        QCOMPARE(menu->isShowingLoading(), !cachedStats);
        QCOMPARE(WidgetTest::find<QWidget>(menu, "loadingIndicator")->isVisible(), !cachedStats);
        QCOMPARE(WidgetTest::find<QWidget>(menu, "entries")->isVisible(), cachedStats);

        // Releases the last load, after which the entries must show in all rows, including the one
        // whose cache could not be read.
        held->write(WireJson::dumpUtf8(userRecord(false)));
        held->finish();
        QVERIFY(settle(menu));
        QVERIFY(!menu->isShowingLoading());
        QVERIFY(WidgetTest::find<QWidget>(menu, "entries")->isVisible());
    }
    void theLoadingRingWaitsForWhatIsKnown_data()
    {
        QTest::addColumn<QString>("cachedRecord");
        QTest::addColumn<bool>("cachedStats");
        QTest::newRow("cached record") << WireJson::dump(userRecord(false)) << true;
        // Having no record is not the same as failing to read one: it still yields stats, so the
        // entries show at once.
        QTest::newRow("nothing cached") << "" << true;
        // JSON cut off after the colon does not parse, so no stats are known until the loads have
        // ended.
        QTest::newRow("unreadable cache") << "{\"first_name\":" << false;
    }

    // The back button (and a tap beside the panel) slides the menu out and drops it; every
    // opening builds a new menu that loads anew. A menu closed while it loads lets the load end
    // without it.
    void closingAndReopening()
    {
        signIn();
        answerEverything();
        QPointer<ResponseWriter> held;
        f().server.on("GET", "/getUserInfo",
            FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        QPointer<SideNavigationScreen> first = openMenu();
        // The panel sits against the right edge of the 420 pixel window at full height. A width of
        // 300, for example, would put its left edge at 120.
        QCOMPARE(first->geometry(), QRect(420 - DrawerScaffold::kDrawerWidth, 0, DrawerScaffold::kDrawerWidth, 800));
        // The menu is closed with its user request unanswered, which is the case the next steps
        // are about.
        QVERIFY(QTest::qWaitFor([&] { return held != nullptr; }));

        WidgetTest::click(WidgetTest::find<QWidget>(first, "backButton"));
        // The drawer counts as closed from the click on, while the widget itself lives on until
        // the slide has ended.
        QVERIFY(!m_host->isEndDrawerOpen());
        f().clock.advance(DrawerScaffold::kSlideDurationMs);
        // The QPointer clears when the menu is really destroyed, which may need another turn of
        // the event loop after the slide.
        QVERIFY(QTest::qWaitFor([&] { return !first; }));
        QVERIFY(!m_host->endDrawer());
        held->write(WireJson::dumpUtf8(userRecord(false)));
        held->finish();
        // The handle reaches the preferences although the menu is gone, so the load does not
        // depend on the widget that started it.
        QVERIFY(QTest::qWaitFor([&] { return cached("userHandle").has_value(); }));

        // Replaces the held reply by an immediate one, so the second menu can finish. The count
        // taken next includes the first menu's request, and one more is expected.
        f().server.on("GET", "/getUserInfo", FakeResponse::json(userRecord(false)));
        const int before = f().server.requestsTo("/getUserInfo").size();
        SideNavigationScreen* second = openMenu();
        QVERIFY(second);
        QVERIFY(settle(second));
        QCOMPARE(f().server.requestsTo("/getUserInfo").size(), before + 1);

        // The point is near the left edge of the scrim, well away from the panel on the right, so
        // the click counts as beside the menu.
        QTest::mouseClick(WidgetTest::find<QWidget>(m_host, "drawerScrim"), Qt::LeftButton, {}, QPoint(20, 400));
        f().clock.advance(DrawerScaffold::kSlideDurationMs);
        QVERIFY(!m_host->endDrawer());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestSideNavigation)
#include "tst_side_navigation.moc"
