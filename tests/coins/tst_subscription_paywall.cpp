/*
 * Drives the subscription paywall with real clicks against a fake server, a fake browser launcher
 * and a clock the test moves by hand. Plan mapping and date text are checked by direct calls. The
 * page tests build an ApiTestFixture, script the replies, sign in if the case needs a session, and
 * then push the page and wait until its state stops loading. That order matters: opening the page
 * already asks for the subscription, so session and replies must be in place by then. After that a
 * test clicks through the view and compares page state, server requests, recorded events and the
 * navigator's stack.
 */
#include "app/config/feature_flags.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/paywall_presenter.h"
#include "app/features/coins/paywall_tier_card.h"
#include "app/features/coins/paywall_view.h"
#include "app/features/coins/subscription_paywall_screen.h"
#include "app/features/coins/subscription_success_dialog.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/round_icon_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

// Lets the tier travel through QVariant, which addColumn and QFETCH use for table cells. The macro
// has to stand at global scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(SubscriptionTier)

namespace {

// Saved as the session's user and expected again as the user_id query value of the subscription
// check, so both sides compare against one constant.
const QString kPaywallUser = QStringLiteral("user-paywall-1");
const QString kCheckSubscription = QStringLiteral("/checkSubscription");
const QString kPaywallCheckoutSession = QStringLiteral("/stripe/create-checkout-session");

// Gives the session a user id and an unexpired token. It waits for the token to be saved, so a
// page pushed on the next line already finds a complete session. Call it after the ApiTestFixture
// exists and before the page is built.
void signInForPaywall()
{
    UserSession::instance().saveUserId(kPaywallUser);
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
}

// A paywall pushed over the root's home, settled.
struct OpenPaywall {
    RootNavigator root;
    // The page is handed to the navigator by push; this pointer is only for looking at it. Don't
    // read it after a test has closed the page, as closing() shows by checking the navigator and
    // the counters instead.
    SubscriptionPaywallScreen* page = nullptr;
    // Both counters are raised by the page's callbacks, so a test can tell which ending was
    // reported and how many times.
    int subscribed = 0;
    int dismissed = 0;

    // The callbacks capture this, so the object must stay where it was built: keep it as a local
    // and don't copy or move it. With callbacks false the page gets empty functions, which is how
    // a page pushed without the presenter looks. An absent message is passed on as absent, not as
    // an empty text.
    explicit OpenPaywall(std::optional<QString> message = std::nullopt, bool callbacks = true)
    {
        page = callbacks ? new SubscriptionPaywallScreen([this] { ++subscribed; }, [this] { ++dismissed; }, message)
                         : new SubscriptionPaywallScreen({}, {}, message);
        root.navigator.push(page);
    }
    // Reports whether loading ended, so callers wrap it in QVERIFY and stop there instead of
    // reading a view that is still loading.
    bool settle() const
    {
        return WidgetTest::waitFor([this] { return !page->state().isLoading; });
    }
    SubscriptionSuccessDialog* successDialog() const
    {
        return qobject_cast<SubscriptionSuccessDialog*>(root.navigator.topRoute()->widget());
    }
};

} // namespace

// Qt Test runs the private slots and feeds a slot from the one with the same name plus _data, once
// per row. Fixture and page are locals of each test, so a row starts with its own server script
// and navigator.
class TestSubscriptionPaywall : public QObject {
    Q_OBJECT

private slots:
    void planTypes()
    {
        // The column holds JSON text, not the bare plan name. That way a row can also pass a JSON
        // null, which a plain string column could not tell from a name.
        QFETCH(QByteArray, planType);
        QFETCH(SubscriptionTier, tier);
        QCOMPARE(SubscriptionPaywallScreen::tierForPlanType(Json::parse(planType.toStdString())), tier);
    }
    void planTypes_data()
    {
        QTest::addColumn<QByteArray>("planType");
        QTest::addColumn<SubscriptionTier>("tier");
        QTest::newRow("basic") << QByteArray(R"("basic")") << SubscriptionTier::basic;
        QTest::newRow("basic monthly") << QByteArray(R"("talvio_basic_monthly")") << SubscriptionTier::basic;
        QTest::newRow("Pro, lower-cased first") << QByteArray(R"("Pro")") << SubscriptionTier::pro;
        QTest::newRow("unlimited") << QByteArray(R"("unlimited")") << SubscriptionTier::pro;
        QTest::newRow("unlimited monthly") << QByteArray(R"("talvio_unlimited_monthly")") << SubscriptionTier::pro;
        QTest::newRow("contains pro") << QByteArray(R"("pro_annual")") << SubscriptionTier::pro;
        QTest::newRow("contains unlimited") << QByteArray(R"("UNLIMITED_YEARLY")") << SubscriptionTier::pro;
        // This name holds both words, so it fixes the order of the tests inside tierForPlanType:
        // basic is looked for before pro. Swapping them would turn this row into pro.
        QTest::newRow("basic before pro") << QByteArray(R"("basic_pro_bundle")") << SubscriptionTier::basic;
        // "premium" begins with "pre", not "pro", so the contains-pro rule does not catch it.
        // currentPlan and confirmingTheCheckout reuse this name as their unknown plan.
        QTest::newRow("premium") << QByteArray(R"("premium")") << SubscriptionTier::none;
        QTest::newRow("unknown") << QByteArray(R"("unknown")") << SubscriptionTier::none;
        QTest::newRow("absent") << QByteArray("null") << SubscriptionTier::none;
    }

    void formatDate()
    {
        QCOMPARE(PaywallView::formatDate("2025-03-05T10:00:00Z"), QStringLiteral("Mar 5, 2025"));
        // The day is taken as written, in the text's own offset. This moment is 04:30 on Jan 1 in
        // UTC, and the next one is 15:30 on Dec 31, yet each keeps its written day. No single
        // local time zone could give both results, so converting before formatting would break one
        // of them.
        QCOMPARE(PaywallView::formatDate("2025-12-31T23:30:00-05:00"), QStringLiteral("Dec 31, 2025"));
        QCOMPARE(PaywallView::formatDate("2026-01-01T00:30:00.123456+09:00"), QStringLiteral("Jan 1, 2026"));
        // Text that does not parse as a date comes back unchanged. The "soon" row of currentPlan
        // relies on the same rule.
        QCOMPARE(PaywallView::formatDate("next month"), QStringLiteral("next month"));
    }

    // The context line shows under the title of the plans view; a page pushed directly has none
    // and records its view as "direct".
    void contextLine()
    {
        QFETCH(std::optional<QString>, message);
        QFETCH(QString, shown);
        QFETCH(QString, tracked);
        ApiTestFixture f;
        OpenPaywall open(message);
        QVERIFY(open.settle());
        QCOMPARE(open.page->view()->titleText(), QStringLiteral("Choose Your Plan"));
        QCOMPARE(open.page->view()->contextText(), shown);
        // Opening the page records exactly one event. Its context differs from the shown line when
        // there is no message: the view shows an empty text while the event says "direct".
        const auto views = f.events.take();
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.first().properties.value("context").toString(), tracked);
        // No card has been clicked yet, so this also fixes Pro as the tier chosen at the start.
        // confirmingTheCheckout builds on that.
        QCOMPARE(open.page->view()->subscribeButton()->text(), QStringLiteral("Subscribe to Pro"));
        // Without a session nothing is asked.
        QCOMPARE(f.server.requestCount(), 0);
    }
    void contextLine_data()
    {
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tracked");
        QTest::newRow("from the presenter")
            << std::optional<QString>("Unlock premium features") << "Unlock premium features"
            << "Unlock premium features";
        QTest::newRow("pushed directly") << std::optional<QString>() << ""
                                         << "direct";
    }

    // A subscriber sees the plan and its details.
    void currentPlan()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        ApiTestFixture f;
        signInForPaywall();
        f.server.on("GET", kCheckSubscription, FakeResponse::reply(200, reply));
        OpenPaywall open;
        QVERIFY(open.settle());
        QCOMPARE(open.page->view()->titleText(), title);
        // Label and value are joined into one text per row, so a single comparison covers wording,
        // order and the absence of extra rows.
        QStringList shown;
        for (const auto& [label, value] : open.page->view()->detailRows())
            shown << label + ": " + value;
        QCOMPARE(shown, rows);
        QCOMPARE(f.server.requestsTo(kCheckSubscription).first().queryValue("user_id"), kPaywallUser);
    }
    void currentPlan_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        const QString yours = QStringLiteral("Your Subscription");
        // The auto_renew value decides two rows at once: true gives "Renews on" and "Enabled",
        // anything else "Expires on" and "Disabled".
        QTest::newRow("renewing") << QByteArray(
            R"({"active":true,"plan_type":"talvio_pro_monthly","expiration_date":"2025-03-05T10:00:00Z","auto_renew":true})")
                                  << yours
                                  << QStringList { "Status: Active", "Renews on: Mar 5, 2025", "Auto-renewal: Enabled",
                                         "Billed via: Stripe" };
        // Only a JSON boolean counts. The text "true" is neither converted nor treated as an
        // error; the plan is still shown, as not renewing.
        QTest::newRow("auto_renew as text is not renewing") << QByteArray(
            R"({"active":true,"plan_type":"basic","expiration_date":"2025-03-05T10:00:00Z","auto_renew":"true"})")
                                                            << yours
                                                            << QStringList { "Status: Active",
                                                                   "Expires on: Mar 5, 2025", "Auto-renewal: Disabled",
                                                                   "Billed via: Stripe" };
        QTest::newRow("a date that is not one, as sent")
            << QByteArray(R"({"active":true,"plan_type":"pro","expiration_date":"soon","auto_renew":false})") << yours
            << QStringList { "Status: Active", "Expires on: soon", "Auto-renewal: Disabled", "Billed via: Stripe" };
        // Two fields are missing here and they are handled differently: no date drops its row,
        // while no auto_renew keeps the row and reads as Disabled.
        QTest::newRow("no date: no renew row")
            << QByteArray(R"({"active":true,"plan_type":"pro"})") << yours
            << QStringList { "Status: Active", "Auto-renewal: Disabled", "Billed via: Stripe" };
        // Being active is not enough to see the plan view. "premium" maps to no tier, so the page
        // offers the plans as it does for an inactive user.
        QTest::newRow("an unknown plan shows the plans")
            << QByteArray(R"({"active":true,"plan_type":"premium"})") << "Choose Your Plan" << QStringList();
        QTest::newRow("inactive") << QByteArray(R"({"active":false})") << "Choose Your Plan" << QStringList();
    }

    void subscribing()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, error);
        ApiTestFixture f;
        FakeUrlLauncher::install();
        if (signedIn)
            signInForPaywall();
        // The inactive reply leads to the plans view, which has the tier cards and the subscribe
        // button clicked below.
        f.server.on("GET", kCheckSubscription, FakeResponse::json({ { "active", false } }));
        // The body carries a checkout address even in the 500 row, so the refusal there must come
        // from the status and not from a missing address.
        FakeResponse checkout = FakeResponse::json({ { "url", "https://checkout.example/c/pay/cs_9" } }, status);
        // Keeps the purchase pending for a while, so the second click lands while isPurchasing is
        // still true.
        checkout.delayMs = 100;
        f.server.on("POST", kPaywallCheckoutSession, checkout);
        OpenPaywall open;
        QVERIFY(open.settle());
        // Basic is picked because it is not the initial choice. The button text and the tier in
        // the event below then prove that the click was carried through.
        open.page->view()->tierCard(SubscriptionTier::basic)->click();
        QCOMPARE(open.page->view()->subscribeButton()->text(), QStringLiteral("Subscribe to Basic"));
        // The result is dropped on purpose: events from opening the page and picking the card
        // don't belong to the click that follows.
        f.events.take();
        open.page->view()->subscribeButton()->click();
        // A second tap while the checkout is being created starts nothing.
        if (open.page->state().isPurchasing)
            open.page->view()->subscribeButton()->click();
        QVERIFY(WidgetTest::waitFor([&] { return !open.page->state().isPurchasing; }));
        QCOMPARE(open.page->view()->errorText(), error);
        // The page waits for a confirmation just when the checkout was opened. Either error leaves
        // it in the ordinary state, free to try again.
        QCOMPARE(open.page->state().awaitingCheckoutConfirmation, error.isEmpty());
        // The signed-out row expects 0 requests, so the missing token is noticed before anything
        // is sent. The signed-in rows expect 1 despite the two clicks.
        QCOMPARE(f.server.requestsTo(kPaywallCheckoutSession).size(), signedIn ? 1 : 0);
        // One event is expected in all three rows, even signed out or refused. It records the
        // attempt, not its success, and the ignored second click must not add another.
        const auto initiated = f.events.take(QStringLiteral("subscription_checkout_initiated"));
        QCOMPARE(initiated.size(), 1);
        QCOMPARE(initiated.first().properties,
            (QVariantMap { { "tier", "basic" }, { "price", 5.99 }, { "method", "stripe" } }));
    }
    void subscribing_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("checkout open") << true << 200 << "";
        QTest::newRow("no token") << false << 200 << "Please sign in to subscribe.";
        QTest::newRow("checkout refused") << true << 500 << "Unable to open checkout. Please try again.";
    }

    // "I've completed checkout": not active yet changes nothing; active shows the welcome, which
    // closes itself after 1500 ms, then only the paywall leaves and the request ends subscribed.
    void confirmingTheCheckout()
    {
        // The plan named in the final reply. No card is clicked in this test, so the chosen tier
        // stays Pro and a different welcome can come only from this value.
        QFETCH(QString, reported);
        QFETCH(QString, welcome);
        ApiTestFixture f;
        FakeUrlLauncher::install();
        signInForPaywall();
        FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
        FakeResponse later = FakeResponse::json({ { "active", true }, { "plan_type", reported } });
        // Holds the active reply back, so the second of the two quick clicks further down arrives
        // while the first check is still running.
        later.delayMs = 100;
        // The replies are used in order: the first answers the check made on opening, the second
        // the first confirmation, still inactive, and the third the last confirmation. An extra
        // check anywhere would shift them.
        f.server.onSequence("GET", kCheckSubscription,
            { FakeResponse::json({ { "active", false } }), FakeResponse::json({ { "active", false } }), later });
        f.server.on(
            "POST", kPaywallCheckoutSession, FakeResponse::json({ { "url", "https://checkout.example/c/pay/cs_2" } }));
        RootNavigator root;
        auto* below = new QLabel(QStringLiteral("below"));
        // With home and this screen the stack is 2 deep before the paywall comes. The depth of 2
        // at the end therefore means that the paywall left and nothing below it did.
        root.navigator.push(below);
        // The request stays unfinished as long as the paywall is open. Running holds it while the
        // test goes on clicking, and finish() collects the result at the end.
        TaskTest::Running<PaywallRequestResult> request(PaywallPresenter::presentUpgradePaywall(below, {}));
        auto* page = qobject_cast<SubscriptionPaywallScreen*>(root.navigator.currentScreen());
        QVERIFY(page);
        QVERIFY(WidgetTest::waitFor([&] { return !page->state().isLoading; }));
        page->view()->subscribeButton()->click();
        QVERIFY(WidgetTest::waitFor([&] { return page->state().awaitingCheckoutConfirmation; }));

        page->view()->confirmButton()->click();
        // Three requests in total: the check on opening, the checkout session and the first
        // confirmation.
        QVERIFY(f.server.waitForRequests(3));
        // The server having received the request does not mean the page has handled the reply.
        // Without this wait the checks below could pass before the inactive answer took effect.
        QVERIFY(WidgetTest::waitFor([&] { return !page->isCheckingSubscription(); }));
        QVERIFY(page->state().awaitingCheckoutConfirmation);
        QCOMPARE(root.navigator.topRoute()->widget(), page);
        QVERIFY(!Preferences::instance().getIsPaidUser());

        // One check at a time.
        page->view()->confirmButton()->click();
        page->view()->confirmButton()->click();
        // QVERIFY leaves with a plain return, which a lambda returning a pointer can't contain. So
        // the wait's outcome is not checked here; if no popup came, the cast gives null and
        // QVERIFY(dialog) fails.
        auto* dialog = [&]() -> SubscriptionSuccessDialog* {
            WidgetTest::waitFor([&] { return root.navigator.topRoute()->isPopup(); });
            return qobject_cast<SubscriptionSuccessDialog*>(root.navigator.topRoute()->widget());
        }();
        QVERIFY(dialog);
        // Opening, first confirmation and one more: the last two clicks together made a single
        // check.
        QCOMPARE(f.server.requestsTo(kCheckSubscription).size(), 3);
        QCOMPARE(dialog->titleText(), welcome);
        // The paid flag is stored by the time the welcome shows, not when it closes.
        QVERIFY(Preferences::instance().getIsPaidUser());
        // Steps to one millisecond short of the 1500 and then over it, which pins the delay
        // exactly and needs no real waiting.
        f.clock.advance(1499);
        QVERIFY(root.navigator.topRoute()->isPopup());
        f.clock.advance(1);
        QCOMPARE(request.finish(), PaywallRequestResult::subscribed);
        QCOMPARE(root.navigator.depth(), 2);
        QCOMPARE(root.navigator.currentScreen(), below);
    }
    void confirmingTheCheckout_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("welcome");
        QTest::newRow("the chosen tier") << "talvio_pro_monthly"
                                         << "Welcome to Pro!";
        QTest::newRow("the tier the backend reports") << "basic"
                                                      << "Welcome to Basic!";
        // The backend's plan wins when it maps to a tier, as in the row above. "premium" maps to
        // none, so the welcome falls back to the tier chosen on the page.
        QTest::newRow("an unknown plan: the chosen tier") << "premium"
                                                          << "Welcome to Pro!";
    }

    // The close button reports the dismissal and removes only the paywall; a page pushed
    // directly does the same without callbacks.
    void closing()
    {
        QFETCH(bool, callbacks);
        ApiTestFixture f;
        OpenPaywall open(std::nullopt, callbacks);
        QVERIFY(open.settle());
        open.page->view()->closeButton()->click();
        QCOMPARE(open.root.navigator.depth(), 1);
        QCOMPARE(open.root.navigator.currentScreen(), open.root.home);
        // Without callbacks the page must still close by itself; the counter stays at 0 because
        // nothing was connected to it.
        QCOMPARE(open.dismissed, callbacks ? 1 : 0);
        QCOMPARE(open.subscribed, 0);
    }
    void closing_data()
    {
        QTest::addColumn<bool>("callbacks");
        QTest::newRow("from the presenter") << true;
        QTest::newRow("pushed directly") << false;
    }

    // "Manage Subscription" opens the billing portal in the browser, under the page's veil while
    // it is asked for; what came of it is not used: no snack bar, opened or not, and the plan is
    // not read again.
    void manageSubscription_data()
    {
        QTest::addColumn<bool>("browser");
        QTest::addColumn<int>("portalStatus");
        QTest::addColumn<QStringList>("snackBars");
        QTest::newRow("opened") << true << 200 << QStringList();
        QTest::newRow("no browser: nothing said") << false << 200 << QStringList();
        QTest::newRow("no portal: nothing said") << true << 500 << QStringList();
    }
    void manageSubscription()
    {
        QFETCH(bool, browser);
        QFETCH(int, portalStatus);
        QFETCH(QStringList, snackBars);
        ApiTestFixture f;
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        // Sets whether the fake browser accepts an address, which separates a failed launch from a
        // failed portal request.
        launcher->opens = browser;
        signInForPaywall();
        f.server.on("GET", kCheckSubscription, FakeResponse::json({ { "active", true }, { "plan_type", "pro" } }));
        FakeResponse portal = portalStatus == 200
            ? FakeResponse::json({ { "url", "https://billing.example/p/session_1" } })
            : FakeResponse::json({ { "error", "down" } }, portalStatus);
        // The delay gives the overlay time to appear, so the wait for it below can see it.
        portal.delayMs = 100;
        f.server.on("POST", QStringLiteral("/stripe/create-portal-session"), portal);
        OpenPaywall open;
        QVERIFY(open.settle());
        open.page->view()->manageButton()->click();
        QVERIFY(WidgetTest::waitFor([&] { return open.page->view()->isShowingOverlay(); }));
        // Moves the fixture's clock along while waiting, with 30,000 ms as the limit, so the
        // delayed reply can arrive.
        QVERIFY(ServerTime::runUntil(
            f.clock, [&] { return !open.page->state().isOpeningPortal; }, 30'000));
        QVERIFY(!open.page->view()->isShowingOverlay());
        // Holds in the no-browser row too: the address is handed to the launcher even though the
        // launcher then declines it.
        if (portalStatus == 200)
            QCOMPARE(launcher->launched, QList<QUrl> { QUrl("https://billing.example/p/session_1") });
        // The single request is the check made on opening; returning from the portal adds none.
        QCOMPARE(f.server.requestsTo(kCheckSubscription).size(), 1);
        QStringList shown;
        for (CSnackBarView* bar : open.root.navigator.findChildren<CSnackBarView*>())
            shown << bar->message();
        QCOMPARE(shown, snackBars);
    }
};

#include "tests/support/test_registration.h"
// Widgets are created and clicked here, so this is not the guiless main used by the configuration
// tests. The .moc include has to follow the class, because Q_OBJECT is used in a .cpp file.
TALVIO_TEST_MAIN(TestSubscriptionPaywall)
#include "tst_subscription_paywall.moc"
