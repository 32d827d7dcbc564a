/*
 * Opens the credits wallet page over a root navigator and uses it as a person would: it reads the
 * balance, taps an option, confirms or cancels the dialog and looks at the snack bars. The fake
 * server's requests and the tracked events show what happened behind the page. Replies and sign-in
 * must be in place before OpenWallet is built, because the page loads as it opens, and settle()
 * must pass before rows or texts are read. A redemption also touches the app's shared
 * coinsService(), which loads on its own beside the page.
 */
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/credits_redeem_dialog.h"
#include "app/features/coins/credits_wallet_screen.h"
#include "app/features/coins/credits_wallet_style.h"
#include "app/features/coins/credits_wallet_view.h"
#include "app/services/coins/coins_service.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

namespace {

const QString kWalletBalancePath = QStringLiteral("/credits/balance");
const QString kWalletRedeemPath = QStringLiteral("/credits/redeem");

// The id is saved before the token, and the token is waited for, so a page opened next finds the
// user signed in.
void signInForCredits()
{
    UserSession::instance().saveUserId(QStringLiteral("user-credits-1"));
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
}

// The wallet pushed over the root's home.
struct OpenWallet {
    // Declared before the page, since the constructor pushes the page onto this navigator.
    RootNavigator root;
    // Handed to the navigator and not deleted here. closedWhileRedeeming() pops it and from then
    // on reads just the navigator.
    CreditsWalletScreen* page = new CreditsWalletScreen;

    OpenWallet() { root.navigator.push(page); }
    // Waits for the spinner to go, which happens after a failed load as well. True therefore means
    // "finished", not "loaded"; false means that the wait ran out.
    bool settle() const
    {
        return WidgetTest::waitFor([this] { return !page->view()->isShowingSpinner(); });
    }
    // Null when the top route is something other than the redeem dialog, for example after it has
    // closed.
    CreditsRedeemDialog* dialog() const
    {
        return qobject_cast<CreditsRedeemDialog*>(root.navigator.topRoute()->widget());
    }
    // Clicks the option at that index and returns the dialog it opened, with no wait in between.
    // Row 0 is premium_7d, 1 is premium_30d and 2 is voice_7d; an index outside the list is not
    // allowed.
    CreditsRedeemDialog* tap(int row) const
    {
        page->view()->optionRows().at(row)->click();
        return dialog();
    }
    // Searches everything below the navigator, so bars are found whichever route is on top.
    QStringList snackBars() const
    {
        QStringList texts;
        for (CSnackBarView* bar : root.navigator.findChildren<CSnackBarView*>())
            texts << bar->message();
        return texts;
    }
};

} // namespace

// Tests that open the page build the ApiTestFixture before OpenWallet. Locals are destroyed in
// reverse order, so the page goes before the server it talks to.
class TestCreditsWallet : public QObject {
    Q_OBJECT

private slots:
    // The balance decides which options are covered; missing keys read as 0.
    void balanceAndCoverage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, balance);
        QFETCH(QString, totals);
        QFETCH(QList<bool>, covered);
        ApiTestFixture f;
        signInForCredits();
        f.server.on("GET", kWalletBalancePath, FakeResponse::reply(200, reply));
        OpenWallet open;
        QVERIFY(open.settle());
        QCOMPARE(open.page->view()->balanceText(), balance);
        QCOMPARE(open.page->view()->totalsText(), totals);
        QList<bool> shown;
        QStringList codes;
        // Collects both lists in display order, so the comparisons below check the order of the
        // rows as well as their contents.
        for (CreditsOptionRow* row : open.page->view()->optionRows()) {
            shown << row->isCovered();
            codes << row->option().productCode;
        }
        QCOMPARE(shown, covered);
        QCOMPARE(codes, (QStringList { "premium_7d", "premium_30d", "voice_7d" }));

        // Every option opens the dialog; "Redeem" only when covered.
        for (int i = 0; i < 3; ++i) {
            CreditsRedeemDialog* dialog = open.tap(i);
            QVERIFY(dialog);
            QCOMPARE(dialog->showsInsufficientCredits(), !covered[i]);
            QCOMPARE(dialog->redeemButton()->isEnabled(), covered[i]);
            // The dialog repeats the balance exactly as the page formats it, for example "Your
            // balance: 199.5 credits".
            QCOMPARE(dialog->lines().at(2), QStringLiteral("Your balance: %1 credits").arg(balance));
            dialog->cancelButton()->click();
            // Two routes are left, the root's home and the wallet, so Cancel closed the dialog and
            // nothing else.
            QCOMPARE(open.root.navigator.depth(), 2);
        }
        // Opening and cancelling the three dialogs must not have redeemed anything.
        QVERIFY(f.server.requestsTo(kWalletRedeemPath).isEmpty());
    }
    void balanceAndCoverage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QList<bool>>("covered");
        // A balance equal to the price is enough: premium_7d costs 100.
        QTest::newRow("100 covers premium_7d")
            << QByteArray(R"({"current_balance":100,"total_credits_earned":150,"credits_spent":50})") << "100"
            << "Total earned: 150 • Spent: 50" << QList<bool> { true, false, false };
        QTest::newRow("no balance: every row grey")
            << QByteArray("{}") << "0"
            << "Total earned: 0 • Spent: 0" << QList<bool> { false, false, false };
        QTest::newRow("350 covers all") << QByteArray(R"({"current_balance":350})") << "350"
                                        << "Total earned: 0 • Spent: 0" << QList<bool> { true, true, true };
        // Half a credit short stays short. Rounded to 200 for the comparison or the text, this
        // balance would wrongly cover the next option.
        QTest::newRow("199.5 does not cover 200") << QByteArray(R"({"current_balance":199.5})") << "199.5"
                                                  << "Total earned: 0 • Spent: 0" << QList<bool> { true, false, false };
    }

    // By day and by night the wallet's blue is 0xFF00719C, and every text reads on what it lies on:
    // the blue and the grey of an option it does not cover on the white cards, white on the blue.
    void coloursReadByDayAndNight_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::newRow("day") << QTime(12, 0);
        QTest::newRow("night") << QTime(21, 0);
    }
    void coloursReadByDayAndNight()
    {
        QFETCH(QTime, at);
        ApiTestFixture f;
        // The clock is set before the style is asked for, so current() answers for this time of
        // day.
        f.clock.setNow(QDateTime(QDate(2026, 1, 15), at));
        const CreditsWalletStyle style = CreditsWalletStyle::current();
        QCOMPARE(style.accent, argb(0xFF00719C));
        // Text colour first, the ground it lies on second; the loop below relies on that order.
        const QList<std::pair<QColor, QColor>> pairs {
            { style.cost.color, style.card },
            { style.unavailable, style.card },
            { style.optionTitle.color, style.card },
            { style.optionSubtitle.color, style.card },
            { style.balance.color, style.card },
            { style.totals.color, style.card },
            { style.onAccent, style.accent },
            { style.onAccent, style.unavailable },
            { style.heading.color, style.page },
            { style.dialogBody.color, style.dialogCard },
        };
        // The message names the two colours, since the failing expression alone would not tell
        // which pair it was.
        for (const auto& [text, ground] : pairs)
            QVERIFY2(WidgetTest::contrastRatio(text, ground) >= 4.5, qPrintable(text.name() + " on " + ground.name()));
    }

    // A redemption sends no amount, says so and loads the balance again, the app's wallet too, so
    // every other view of the balance follows.
    void redeemThenReload()
    {
        ApiTestFixture f;
        signInForCredits();
        // The balance is 120 before the redemption and 20 after it. Three loads are expected
        // below, so the last reply has to serve twice.
        f.server.onSequence("GET", kWalletBalancePath,
            { FakeResponse::json({ { "current_balance", 120 } }), FakeResponse::json({ { "current_balance", 20 } }) });
        // Carries no balance, so the 20 seen later can come just from loading again.
        f.server.on("POST", kWalletRedeemPath, FakeResponse::json({ { "success", true } }));
        OpenWallet open;
        QVERIFY(open.settle());
        // Drops the events of opening the page, so first() below finds those of the redemption.
        f.events.take();
        open.tap(0)->redeemButton()->click();
        // Checked without waiting: the dialog closes on the click itself, before the reply is in.
        QCOMPARE(open.root.navigator.depth(), 2);
        // One load on opening, then one by the page and one by the app's wallet after the
        // redemption.
        QVERIFY(WidgetTest::waitFor([&] { return f.server.requestsTo(kWalletBalancePath).size() == 3; }));
        QVERIFY(open.settle());
        QCOMPARE(open.page->view()->balanceText(), QStringLiteral("20"));
        // The wallet's load is separate from the page's and may end later, so it gets its own
        // wait.
        QVERIFY(WidgetTest::waitFor([&] { return coinsService().balance().balance == 20.0; }));
        QCOMPARE(open.snackBars(), QStringList { "Successfully redeemed 7 Days Premium!" });
        const Json body = f.server.requestsTo(kWalletRedeemPath).first().json();
        QCOMPARE(body.at("product_code").get<QString>(), QStringLiteral("premium_7d"));
        QVERIFY(!body.contains("amount"));
        // The balance before is the 120 of the first load, not the reloaded 20.
        QCOMPARE(f.events.take(QStringLiteral("credits_redeem_confirmed")).first().properties,
            (QVariantMap { { "product_code", "premium_7d" }, { "cost", 100 }, { "balance_before", 120.0 } }));
    }

    // A refused redemption says so as the service's error prints itself: "Redemption failed: ",
    // "Exception: " and its message; the balance shown stays.
    void redeemFailure_data()
    {
        // The reply's error key is used in preference to its message. Without readable JSON the
        // text falls back to the HTTP status.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("the reply's error")
            << 402 << QByteArray(R"({"error":"insufficient_credits","message":"Not enough"})")
            << "Exception: Redeem failed: insufficient_credits";
        QTest::newRow("a reply that is not JSON")
            << 400 << QByteArray("<html>Bad request</html>") << "Exception: Redeem failed: HTTP 400";
    }
    void redeemFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        ApiTestFixture f;
        signInForCredits();
        // 400 covers the three options, so the redeem button of row 2 can be clicked.
        f.server.on("GET", kWalletBalancePath, FakeResponse::json({ { "current_balance", 400 } }));
        f.server.on("POST", kWalletRedeemPath, FakeResponse::reply(status, reply));
        OpenWallet open;
        QVERIFY(open.settle());
        f.events.take();
        open.tap(2)->redeemButton()->click();
        QVERIFY(WidgetTest::waitFor([&] { return !open.snackBars().isEmpty(); }));
        QCOMPARE(open.snackBars(), QStringList { "Redemption failed: " + error });
        // The event carries the bare error; the words "Redemption failed: " belong to the snack
        // bar alone.
        QCOMPARE(f.events.take(QStringLiteral("credits_redeem_failed")).first().properties,
            (QVariantMap { { "product_code", "voice_7d" }, { "error", error } }));
        // Still the load from opening the page: a refusal does not trigger another.
        QCOMPARE(f.server.requestsTo(kWalletBalancePath).size(), 1);
        QCOMPARE(open.page->view()->balanceText(), QStringLiteral("400"));
    }

    // A failed load shows "Error: " and the error as it prints itself (for the services' plain
    // errors "Exception: " and the message); "Retry" loads again.
    void loadFailures_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no session token") << false << "Error: Exception: Not authenticated";
        QTest::newRow("balance not answered with 200")
            << true << "Error: Exception: Failed to fetch credits balance: 503";
    }
    void loadFailures()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, shown);
        ApiTestFixture f;
        // Signed in, the balance is refused once.
        const int requests = signedIn ? 1 : 0;
        if (signedIn)
            signInForCredits();
        // The 5 is meant for the retry. The 503 goes in front of it just when signed in, because
        // otherwise no request would use it up and the retry would get it.
        QList<FakeResponse> replies { FakeResponse::json({ { "current_balance", 5 } }) };
        if (signedIn)
            replies.prepend(FakeResponse::json({ { "error", "down" } }, 503));
        f.server.onSequence("GET", kWalletBalancePath, replies);
        OpenWallet open;
        QVERIFY(open.settle());
        // Looks for the whole text on the page; on failure it prints the error that the view
        // holds.
        QVERIFY2(WidgetTest::findByText(open.page, shown), qPrintable(open.page->view()->errorText()));
        QCOMPARE(f.server.requestCount(), requests);
        // Gives the signed-out row its token, without which the retry would fail in the same way.
        signInForCredits();
        open.page->view()->retryButton()->click();
        // Waits for the retry's own request, the first or second in all depending on the row,
        // before settle() looks at the spinner.
        QVERIFY(f.server.waitForRequests(requests + 1));
        QVERIFY(open.settle());
        QCOMPARE(open.page->view()->balanceText(), QStringLiteral("5"));
    }

    // A request that reaches no backend fails as the network error prints itself, on the page
    // after "Error: " and in the snack bar after "Redemption failed: "; the page words it no
    // further and reports no shown error of its own.
    void networkFailuresAsTheyPrintThemselves_data()
    {
        QTest::addColumn<bool>("redeem");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("error");
        // Crosses two steps with two kinds of failure into four rows, such as "load, port closed".
        // The expected text depends on the kind of failure, not on the step.
        for (const bool redeem : { false, true }) {
            const char* step = redeem ? "redemption" : "load";
            QTest::addRow("%s, no connection", step) << redeem << true << "SocketException: No internet connection";
            QTest::addRow("%s, port closed", step) << redeem << false << "SocketException: Connection refused";
        }
    }
    void networkFailuresAsTheyPrintThemselves()
    {
        QFETCH(bool, redeem);
        QFETCH(bool, offline);
        QFETCH(QString, error);
        ApiTestFixture f;
        signInForCredits();
        f.server.on("GET", kWalletBalancePath, FakeResponse::json({ { "current_balance", 400 } }));
        // Breaks the connection in one of two ways: the app is told that it is offline, or its
        // requests go to a port where nobody listens. When this is called decides which request
        // fails.
        const auto cutOff = [&] {
            if (offline)
                f.connectivity->setOnline(false);
            else
                f.pointAtClosedPort();
        };
        // For a load the cut has to come before the page opens.
        if (!redeem)
            cutOff();
        OpenWallet open;
        QVERIFY(open.settle());
        if (!redeem) {
            // The view holds the error without "Error: "; the page adds that when it shows it.
            QCOMPARE(open.page->view()->errorText(), error);
            QVERIFY(WidgetTest::findByText(open.page, "Error: " + error));
        } else {
            QCOMPARE(open.page->view()->balanceText(), QStringLiteral("400"));
            f.events.take();
            // Cut just now, after the load: the dialog needs the 400 credits for its button to be
            // enabled.
            cutOff();
            open.tap(0)->redeemButton()->click();
            const QString failed = "Redemption failed: " + error;
            QVERIFY2(WidgetTest::waitFor([&] { return open.snackBars().contains(failed); }),
                qPrintable(open.snackBars().join(" | ")));
            // Taken once into a list and then searched twice by name, because take() removes what
            // it returns.
            const auto reported = f.events.take();
            QCOMPARE(TrackedEvents::named(reported, QStringLiteral("credits_redeem_failed")).first().properties,
                (QVariantMap { { "product_code", "premium_7d" }, { "error", error } }));
            QVERIFY(TrackedEvents::named(reported, QStringLiteral("app_error_shown")).isEmpty());
            QCOMPARE(open.page->view()->balanceText(), QStringLiteral("400"));
            // Leaves here because the check after the branches takes the events itself, and this
            // branch has already done so.
            return;
        }
        QVERIFY(f.events.take(QStringLiteral("app_error_shown")).isEmpty());
    }

    // Closes the page while its redemption is still on the way. The late reply must not bring a
    // snack bar or a page reload, yet the app's wallet still has to refresh.
    void closedWhileRedeeming()
    {
        ApiTestFixture f;
        signInForCredits();
        f.server.on("GET", kWalletBalancePath, FakeResponse::json({ { "current_balance", 400 } }));
        FakeResponse redeemed = FakeResponse::json({ { "success", true } });
        // Holds the reply back long enough for the page to be popped first.
        redeemed.delayMs = 150;
        f.server.on("POST", kWalletRedeemPath, redeemed);
        OpenWallet open;
        QVERIFY(open.settle());
        open.tap(1)->redeemButton()->click();
        // The balance load and the redemption: the page is popped once the server has the second
        // one.
        QVERIFY(f.server.waitForRequests(2));
        // The dialog went away on the click, so the top route popped here is the wallet page.
        open.root.navigator.pop();
        // Without this wait the check for no snack bars would pass merely because the reply had
        // not come yet.
        QVERIFY(ServerTime::settle());
        QVERIFY(open.snackBars().isEmpty());
        // The closed page loads nothing more; only the app's wallet learns of the spent coins.
        QCOMPARE(f.server.requestsTo(kWalletBalancePath).size(), 2);
        // The fake server goes on answering 400 and subtracts nothing, so this shows that the
        // wallet loaded, not that it was charged.
        QVERIFY(WidgetTest::waitFor([&] { return coinsService().balance().balance == 400.0; }));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestCreditsWallet)
#include "tst_credits_wallet.moc"
