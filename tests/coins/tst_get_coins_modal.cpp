/*
 * Drives the coin purchase sheet and its celebration dialog through their own buttons and checks
 * what reaches the server, the event log, the URL launcher and the opener's callbacks. A test that
 * opens the sheet first creates the API fixture, then scripts the replies, and only then builds
 * the helper that shows the sheet over a root navigator. Steps that depend on elapsed time move
 * the fixture's clock, while network results are awaited by polling the sheet's state. Tests with
 * several cases read them from a data function whose name ends in _data.
 */
#include "app/core/random/random_source.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/coins_celebration_dialog.h"
#include "app/features/coins/coins_sparkle_painter.h"
#include "app/features/coins/get_coins_modal.h"
#include "app/features/coins/get_coins_views.h"
#include "app/features/coins/get_coins_widgets.h"
#include "app/services/coins/coins_service.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/round_icon_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <numbers>

namespace {

const QString kCheckoutSession = QStringLiteral("/stripe/create-checkout-session");
const QString kPromoRedeem = QStringLiteral("/promo/redeem");
const QString kCreditsBalance = QStringLiteral("/credits/balance");

// Redeeming a promo code depends on this session sign-in and not on the token handed to the sheet:
// promoCodes opens every sheet with "tok", yet its row that skips this call ends with the sign-in
// message. The wait makes sure the token is stored before the caller goes on.
void signInForCoins()
{
    UserSession::instance().saveUserId(QStringLiteral("user-coins-1"));
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
}

// The sheet over a root navigator, with what its opener heard.
struct OpenSheet {
    // How many routes lie on this navigator is what the tests read as open or closed: a depth of 1
    // is the home page alone, 2 is home plus one sheet or dialog.
    RootNavigator root;
    QList<double> updates;
    int paywallCalls = 0;
    // Points at a widget shown by the navigator and is not owned here. After the sheet is closed
    // it may only be compared, so tests that touch the sheet around a close keep a QPointer of
    // their own.
    GetCoinsModal* sheet = nullptr;

    // The callbacks capture this, so the object has to stay at one address while its sheet lives;
    // copying or moving it would send updates to the wrong instance.
    explicit OpenSheet(double balance, std::optional<QString> token = QStringLiteral("tok"), bool paywall = true)
    {
        // Stays an empty function when paywall is false, which is how an opener without a paywall
        // is expressed.
        std::function<void()> onPaywall;
        if (paywall)
            onPaywall = [this] { ++paywallCalls; };
        GetCoinsModal::show(
            root.home, std::move(token), [this](double value) { updates.append(value); }, balance, onPaywall);
        // The cast gives null if the top route holds anything other than the sheet.
        sheet = qobject_cast<GetCoinsModal*>(root.navigator.topRoute()->widget());
    }
    // True only while the sheet is the topmost route, so it also turns false when a celebration
    // lies over a sheet that is still there.
    bool isOpen() const { return root.navigator.topRoute()->widget() == sheet; }
    CoinsCelebrationDialog* celebration() const
    {
        // Null unless the celebration is on top, which lets callers use the result as a yes or no
        // answer as well.
        return qobject_cast<CoinsCelebrationDialog*>(root.navigator.topRoute()->widget());
    }
    void redeem(const QString& code)
    {
        // The link belongs to the main view, so redeem expects the sheet to be showing the pack
        // list. It returns right after the click; the caller waits for the outcome.
        sheet->mainView()->promoLink()->click();
        sheet->promoView()->field()->setText(code);
        sheet->promoView()->redeemButton()->click();
    }
};

} // namespace

// Qt Test runs each private slot as a test, once per row where a matching _data slot exists. A
// failed QVERIFY or QCOMPARE returns from the slot at once, so the order of the checks decides
// what is still examined after a failure.
class TestGetCoinsModal : public QObject {
    Q_OBJECT

private slots:
    // A second pack tapped while the first one's checkout is being created starts nothing: the
    // first card spins, the others are dimmed; the checkout opens the waiting view.
    void oneCheckoutAtATime()
    {
        ApiTestFixture f;
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        FakeResponse checkout = FakeResponse::json({ { "url", "https://checkout.example/c/pay/cs_1" } });
        // Holds the reply back so that the taps on the other two cards fall within the first
        // purchase.
        checkout.delayMs = 200;
        f.server.on("POST", kCheckoutSession, checkout);
        OpenSheet open(12);
        QVERIFY(open.sheet);
        QCOMPARE(
            f.events.take(QStringLiteral("get_coins_modal_shown")).first().properties.value("current_balance"), 12.0);
        const QList<CoinsPackCard*> cards = open.sheet->mainView()->packCards();
        QCOMPARE(cards.size(), 3);
        QVERIFY(cards[2]->isHighlighted());
        QVERIFY(!cards[0]->isHighlighted());

        cards[1]->click();
        QVERIFY(open.sheet->isPurchasing());
        QCOMPARE(open.sheet->purchasingProductId(), QStringLiteral("coins_20"));
        QVERIFY(cards[1]->isBuying());
        // The card being bought is busy but not inert; inertness marks just the cards that are
        // locked out by it.
        QVERIFY(cards[0]->isInert() && cards[2]->isInert() && !cards[1]->isInert());
        // Opacity changes over time, so the clock is moved on before the end values are compared:
        // 0.5 for a locked card, 1.0 for the one being bought.
        f.clock.advance(250);
        QCOMPARE(cards[0]->opacity(), 0.5);
        QCOMPARE(cards[1]->opacity(), 1.0);
        // These taps have no result to check here. That they did nothing shows further down, in
        // the single request and the single initiated event.
        cards[0]->click();
        cards[2]->click();

        QVERIFY(WidgetTest::waitFor([&] { return open.sheet->view() == GetCoinsModal::View::waiting; }));
        QCOMPARE(f.server.requestsTo(kCheckoutSession).size(), 1);
        QCOMPARE(f.server.requestsTo(kCheckoutSession).first().json().at("metadata").at("product_id").get<QString>(),
            QStringLiteral("coins_20"));
        QCOMPARE(launcher->launched.size(), 1);
        // The purchase ends when the checkout has been handed to the launcher, not when it is
        // paid. The cards are released then, which lets a user return from the waiting view and
        // pick again.
        QVERIFY(!open.sheet->isPurchasing());
        QVERIFY(!cards[0]->isInert());
        const auto initiated = f.events.take(QStringLiteral("coin_purchase_initiated"));
        QCOMPARE(initiated.size(), 1);
        // The whole map is compared, so an added, missing or renamed property fails the test. The
        // balance is the one the opener passed in.
        QCOMPARE(initiated.first().properties,
            (QVariantMap { { "pack_id", "coins_20" }, { "pack_name", "Popular" }, { "coins", 20 }, { "price", 4.99 },
                { "current_balance", 12.0 }, { "platform", "stripe" } }));
    }

    // "Refresh Balance" shows the reply's paid balance, leaves the waiting view and tells the
    // opener; a failed fetch stays waiting; "Back to packs" returns without a fetch.
    void refreshBalance()
    {
        ApiTestFixture f;
        FakeUrlLauncher::install();
        f.server.on("POST", kCheckoutSession, FakeResponse::json({ { "url", "https://checkout.example/c/pay/cs_1" } }));
        // Replies are used up in order: the first fetch fails with 500, the second succeeds. A
        // fetch made by the back link would take the failure and shift the steps below.
        f.server.onSequence("GET", kCreditsBalance,
            { FakeResponse::json({ { "error", "down" } }, 500),
                FakeResponse::json({ { "current_balance", 32 }, { "free_balance", 3 } }) });
        OpenSheet open(12);
        // Starts from the pack list, buys the second pack and reports whether the waiting view
        // came up. It is used twice, which also shows that a second checkout works after going
        // back.
        const auto waiting = [&] {
            open.sheet->mainView()->packCards()[1]->click();
            return WidgetTest::waitFor([&] { return open.sheet->view() == GetCoinsModal::View::waiting; });
        };
        QVERIFY(waiting());
        open.sheet->waitingView()->backLink()->click();
        QCOMPARE(open.sheet->view(), GetCoinsModal::View::main);
        QVERIFY(f.server.requestsTo(kCreditsBalance).isEmpty());

        QVERIFY(waiting());
        // Has to exist before the click, or the message of the failed fetch could be missed.
        LogCapture log;
        open.sheet->waitingView()->refreshButton()->click();
        // Counts requests to every path: two checkouts plus the first balance fetch make 3.
        QVERIFY(f.server.waitForRequests(3));
        // The failure leaves the view as it was, so the log line is the sign that it has been
        // handled. Checking the view without this wait would pass even before the reply came in.
        QVERIFY(WidgetTest::waitFor([&] { return log.lines().join('\n').contains("Error refreshing balance: "); }));
        QCOMPARE(open.sheet->view(), GetCoinsModal::View::waiting);
        QVERIFY(open.updates.isEmpty());

        open.sheet->waitingView()->refreshButton()->click();
        QVERIFY(WidgetTest::waitFor([&] { return open.sheet->view() == GetCoinsModal::View::main; }));
        QCOMPARE(open.sheet->currentBalance(), 32.0);
        // One entry in total means the failed fetch reported nothing. The value is 32, not 35: the
        // 3 free coins are left out.
        QCOMPARE(open.updates, QList<double> { 32.0 });
        QCOMPARE(open.sheet->mainView()->balanceChip()->text(), QStringLiteral("32.0 coins"));
        // Nobody signs in during this test, so the token can only be the one the opener gave the
        // sheet.
        QCOMPARE(f.server.requestsTo(kCreditsBalance).last().header("Authorization"), QByteArray("Bearer tok"));
    }

    // After "Refresh Balance" the balance is the reply's current_balance, the paid coins alone,
    // whatever free coins come with it; a reply without one keeps the balance the sheet had.
    void refreshedBalanceIsThePaidOne_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("chip");
        QTest::newRow("paid and free") << QByteArray(R"({"current_balance":32,"free_balance":3})") << 32.0
                                       << "32.0 coins";
        QTest::newRow("paid and the day's free")
            << QByteArray(R"({"current_balance":4.5,"daily_free_remaining":2})") << 4.5 << "4.5 coins";
        // Zero is a real balance and has to replace the 12 the sheet opened with; treating it as a
        // missing value would leave 12.0 on the chip.
        QTest::newRow("only free coins") << QByteArray(R"({"current_balance":0,"free_balance":1})") << 0.0
                                         << "0.0 coins";
        QTest::newRow("paid only") << QByteArray(R"({"current_balance":20})") << 20.0 << "20.0 coins";
        // The key "balance" is not read, so its 50 is ignored and the opening 12 remains. The
        // sheet still returns to the pack list.
        QTest::newRow("no current_balance: kept")
            << QByteArray(R"({"balance":50,"free_balance":3})") << 12.0 << "12.0 coins";
    }
    void refreshedBalanceIsThePaidOne()
    {
        QFETCH(QByteArray, reply);
        QFETCH(double, balance);
        QFETCH(QString, chip);
        ApiTestFixture f;
        FakeUrlLauncher::install();
        f.server.on("POST", kCheckoutSession, FakeResponse::json({ { "url", "https://checkout.example/c/pay/cs_1" } }));
        f.server.on("GET", kCreditsBalance, FakeResponse::reply(200, reply));
        OpenSheet open(12);
        open.sheet->mainView()->packCards()[0]->click();
        QVERIFY(WidgetTest::waitFor([&] { return open.sheet->view() == GetCoinsModal::View::waiting; }));
        open.sheet->waitingView()->refreshButton()->click();
        QVERIFY(WidgetTest::waitFor([&] { return open.sheet->view() == GetCoinsModal::View::main; }));
        QCOMPARE(open.sheet->currentBalance(), balance);
        // The opener is told once in every row, even where the balance was kept and the value it
        // hears is the old one.
        QCOMPARE(open.updates, QList<double> { balance });
        QCOMPARE(open.sheet->mainView()->balanceChip()->text(), chip);
    }

    // With a null token the tap is still recorded as an event, but no purchase state is left
    // behind and no request goes to any path.
    void withoutATokenAPackTapOnlyTracks()
    {
        ApiTestFixture f;
        OpenSheet open(4, std::nullopt);
        open.sheet->mainView()->packCards()[0]->click();
        QCOMPARE(f.events.take(QStringLiteral("coin_purchase_initiated")).size(), 1);
        QVERIFY(!open.sheet->isPurchasing());
        QVERIFY(open.sheet->purchasingProductId().isEmpty());
        QCOMPARE(open.sheet->view(), GetCoinsModal::View::main);
        QCOMPARE(f.server.requestCount(), 0);
    }

    // An empty sent column marks the codes that must be turned down before a request is made, and
    // an empty error column marks success. The two differ: a code can be sent and still end in an
    // error.
    void promoCodes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, sent);
        QFETCH(QString, error);
        QFETCH(double, balance);
        ApiTestFixture f;
        if (signedIn)
            signInForCoins();
        // Status 0 is this table's own marker for a server that stays silent: the handler receives
        // the writer and writes nothing to it.
        if (status == 0)
            f.server.on("POST", kPromoRedeem, FakeResponse::manual([](ResponseWriter*) {}));
        else
            f.server.on("POST", kPromoRedeem, FakeResponse::reply(status, reply));
        OpenSheet open(12);
        open.redeem(typed);
        // Read straight after the click. A code that is sent must already count as being redeemed,
        // while one refused locally is finished by the time the click returns.
        QVERIFY(open.sheet->isRedeemingPromo() == !sent.isEmpty());
        if (status == 0) {
            // The clock moves only after the request has arrived, so the time limit is already
            // running when 15,000 ms pass. No real waiting is needed.
            QVERIFY(f.server.waitForRequests(1));
            f.clock.advance(15'000);
        }
        QVERIFY(WidgetTest::waitFor([&] { return !open.sheet->isRedeemingPromo(); }));
        const QList<RecordedRequest> requests = f.server.requestsTo(kPromoRedeem);
        QCOMPARE(requests.isEmpty(), sent.isEmpty());
        // The code goes out trimmed and in upper case: " welcome50 " is sent as "WELCOME50" and
        // "x" as "X".
        if (!sent.isEmpty())
            QCOMPARE(requests.first().json().at("code").get<QString>(), sent);
        QCOMPARE(open.sheet->promoError(), error);
        QCOMPARE(open.sheet->promoView()->errorText(), error);
        QCOMPARE(open.sheet->promoView()->hasErrorBorder(), !error.isEmpty());
        QCOMPARE(open.sheet->currentBalance(), balance);
        if (error.isEmpty()) {
            // Back on the pack list with the new balance; the celebration is on top.
            QCOMPARE(open.sheet->view(), GetCoinsModal::View::main);
            QCOMPARE(open.updates, QList<double> { balance });
            QVERIFY(open.celebration());
            // The event carries the code as it was sent, not as it was typed.
            QCOMPARE(f.events.take(QStringLiteral("promo_code_redeemed")).first().properties,
                (QVariantMap { { "code", sent }, { "coins_awarded", 5.0 }, { "new_balance", balance } }));
        } else {
            // The code stays to be corrected.
            QCOMPARE(open.sheet->view(), GetCoinsModal::View::promo);
            // The field keeps the user's own spelling: after the 404 row it still reads "nope"
            // although "NOPE" was sent.
            QCOMPARE(open.sheet->promoView()->field()->text(), typed);
            QVERIFY(open.updates.isEmpty());
            QVERIFY(!open.celebration());
        }
    }
    void promoCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("balance");
        // The reply names no balance, so the sheet adds the award to what it had: 12 + 5 = 17.
        QTest::newRow("success without new_balance: 12 + 5")
            << " welcome50 " << true << 200 << QByteArray(R"({"coins_awarded":5})") << "WELCOME50"
            << "" << 17.0;
        // A balance in the reply wins over the sum: 40 is shown, not 12 + 5 = 17.
        QTest::newRow("new_balance given")
            << "TALVIO100" << true << 200 << QByteArray(R"({"coins_awarded":5,"new_balance":40})") << "TALVIO100"
            << "" << 40.0;
        // For 404 and 409 the sheet shows wording of its own and ignores the server's detail text.
        QTest::newRow("404") << "nope" << true << 404 << QByteArray(R"({"detail":"Not Found"})") << "NOPE"
                             << "Promo code not found" << 12.0;
        QTest::newRow("409") << "WELCOME50" << true << 409 << QByteArray(R"({"detail":"used"})") << "WELCOME50"
                             << "You have already used this code" << 12.0;
        // For 410 and 400 the user sees the server's text, taken from "error" in this row and from
        // "message" in the next.
        QTest::newRow("410") << "SPRING2023" << true << 410 << QByteArray(R"({"error":"This code ended in May"})")
                             << "SPRING2023"
                             << "This code ended in May" << 12.0;
        QTest::newRow("400") << "x" << true << 400 << QByteArray(R"({"message":"Malformed code"})") << "X"
                             << "Malformed code" << 12.0;
        QTest::newRow("no token") << "WELCOME50" << false << 200 << QByteArray("{}") << ""
                                  << "Please sign in to redeem promo codes" << 12.0;
        QTest::newRow("time-out") << "WELCOME50" << true << 0 << QByteArray() << "WELCOME50"
                                  << "Request timed out. Please try again." << 12.0;
        // Three spaces are trimmed to nothing, so this counts as an empty code even though the
        // user is signed in.
        QTest::newRow("empty: no request") << "   " << true << 200 << QByteArray("{}") << ""
                                           << "Please enter a promo code" << 12.0;
    }

    // The count-up runs over 800 ms through values with at most one decimal; a whole award ends
    // without decimals.
    void celebrationCountsUp()
    {
        QFETCH(double, coins);
        QFETCH(QString, end);
        ApiTestFixture f;
        // The dialog is built directly, without a navigator; the count-up needs only the fixture's
        // clock. The 17 is the new balance and takes no part in the counting.
        CoinsCelebrationDialog dialog(coins, 17, RandomSource::seeded(3));
        QCOMPARE(dialog.countUpText(), QStringLiteral("+0"));
        // Accepts "+1" and "+1.3" but not "+1.25", so a frame that shows an unrounded value fails.
        const QRegularExpression counting(QStringLiteral("^\\+\\d+(\\.\\d)?$"));
        QVERIFY(counting.isValid());
        QStringList seen;
        // Ten steps of 80 ms add up to the full 800 ms, so the last text read has to be the final
        // one.
        for (int step = 0; step < 10; ++step) {
            f.clock.advance(80);
            seen << dialog.countUpText();
            QVERIFY2(counting.match(seen.last()).hasMatch(), qPrintable(seen.last()));
        }
        QCOMPARE(seen.last(), end);
        // Guards against a count-up that jumps to its end on the first step.
        QVERIFY(seen.first() != end);
        // The dialog drops the decimals of a whole balance, whereas the sheet's chip would write
        // "17.0 coins".
        QCOMPARE(dialog.balanceText(), QStringLiteral("New balance: 17 coins"));
    }
    void celebrationCountsUp_data()
    {
        QTest::addColumn<double>("coins");
        QTest::addColumn<QString>("end");
        QTest::newRow("2.5") << 2.5 << "+2.5";
        QTest::newRow("5") << 5.0 << "+5";
    }

    // The chip writes the opener's balance as a real number ("12.0 coins") and keeps it while the
    // app's wallet loads another: the sheet does not use the wallet.
    void balanceChip_data()
    {
        QTest::addColumn<double>("opener");
        QTest::addColumn<int>("wallet");
        QTest::addColumn<QString>("chip");
        QTest::newRow("whole") << 12.0 << 40 << "12.0 coins";
        // The sources agree here, so this row shows just the format; the other rows would reveal a
        // chip that switched to the wallet.
        QTest::newRow("whole, the wallet's own") << 4.0 << 4 << "4.0 coins";
        // An opener's zero is kept as it is and not taken as a reason to use the wallet's 20.
        QTest::newRow("none") << 0.0 << 20 << "0.0 coins";
        QTest::newRow("a half") << 12.5 << 3 << "12.5 coins";
        // The chip does not round to one decimal, unlike the celebration's count-up.
        QTest::newRow("two decimals") << 12.25 << 0 << "12.25 coins";
    }
    void balanceChip()
    {
        QFETCH(double, opener);
        QFETCH(int, wallet);
        QFETCH(QString, chip);
        ApiTestFixture f;
        signInForCoins();
        f.server.on("GET", kCreditsBalance, FakeResponse::json({ { "current_balance", wallet } }));
        OpenSheet open(opener);
        QCOMPARE(open.sheet->mainView()->balanceChip()->text(), chip);
        TaskTest::waitForTask(coinsService().loadBalance());
        // Confirms that the wallet really took its new value. Without this, the unchanged chip
        // below would prove nothing.
        QCOMPARE(coinsService().coins(), double(wallet));
        QCOMPARE(open.sheet->mainView()->balanceChip()->text(), chip);
        QCOMPARE(open.sheet->currentBalance(), opener);
        QVERIFY(open.updates.isEmpty());
    }

    void coinTexts()
    {
        QCOMPARE(CoinsCelebrationDialog::formatCoins(17), QStringLiteral("17"));
        QCOMPARE(CoinsCelebrationDialog::formatCoins(2.5), QStringLiteral("2.5"));
        QCOMPARE(CoinsPackCard::priceText(0.99), QStringLiteral("$0.99"));
        // The saving is written only for a pack that has one; the first pack's text ends after the
        // coins.
        QCOMPARE(CoinsPackCard::detailText(CoinsProduct::catalogue()[2]), QStringLiteral("50 coins • Save 25%"));
        QCOMPARE(CoinsPackCard::detailText(CoinsProduct::catalogue()[0]), QStringLiteral("4 coins"));
    }

    // Ten particles drawn within their ranges, the same for the same seed; a particle's place
    // and strength follow its speed, phase and the loop's progress.
    void sparkles()
    {
        ApiTestFixture f;
        // Two dialogs from one seed must agree particle by particle, which holds only while the
        // draws depend on nothing but the source passed in.
        CoinsCelebrationDialog first(5, 17, RandomSource::seeded(42));
        CoinsCelebrationDialog second(5, 17, RandomSource::seeded(42));
        QCOMPARE(first.particles().size(), 10);
        for (int i = 0; i < 10; ++i) {
            const SparkleParticle& p = first.particles()[i];
            QCOMPARE(p.angle, second.particles()[i].angle);
            QVERIFY(p.angle >= 0 && p.angle < 2 * std::numbers::pi);
            // The upper bounds are exclusive, as they are for the other ranges here.
            QVERIFY(p.distance >= 40 && p.distance < 70);
            QVERIFY(p.size >= 2 && p.size < 5);
            QVERIFY(p.speed >= 0.5 && p.speed < 2);
            QVERIFY(p.phase >= 0 && p.phase < 1);
        }
        const SparkleParticle seeded = first.particles()[0];
        const SparklePainter::Dot fromSeed = SparklePainter::dotFor(seeded, 0.3, QSizeF(140, 140));
        // Works out the expected strength independently. The particle's own time t wraps within 0
        // to 1, and the intensity rises from 0 to 1 at t = 0.5 and falls back, so alpha peaks at
        // 0.8 * 255 = 204.
        const double t = std::fmod(seeded.speed * 0.3 + seeded.phase, 1.0);
        const double intensity = t < 0.5 ? 2 * t : 2 * (1 - t);
        QCOMPARE(fromSeed.alpha, int(std::lround(intensity * 0.8 * 255)));

        // Here t = 1 * 0.5 + 0.25 = 0.75 and the intensity is 2 * 0.25 = 0.5. The dot lies 50 + 15
        // * 0.75 = 61.25 to the right of the centre at 70, its radius is 4 * 0.5 = 2 and its alpha
        // 0.5 * 204 = 102.
        const SparklePainter::Dot right = SparklePainter::dotFor(
            { .angle = 0, .distance = 50, .size = 4, .speed = 1, .phase = 0.25 }, 0.5, { 140, 140 });
        QCOMPARE(right.centre, QPointF(70 + 61.25, 70));
        QCOMPARE(right.radius, 2.0);
        QCOMPARE(right.alpha, 102);
        // Here t = 2 * 0.1 + 0.15 = 0.35 and the intensity is 0.7, giving a radius of 2 * 0.7 =
        // 1.4 and an alpha of 142.8, rounded to 143. The y axis points down, so a quarter turn
        // puts the dot below the centre.
        const SparklePainter::Dot below = SparklePainter::dotFor(
            { .angle = std::numbers::pi / 2, .distance = 40, .size = 2, .speed = 2, .phase = 0.15 }, 0.1, { 140, 140 });
        // The cosine of a quarter turn is not exactly zero in floating point, hence the tolerance.
        QVERIFY(qAbs(below.centre.x() - 70) < 1e-9);
        QVERIFY(qAbs(below.centre.y() - (70 + 40 + 15 * 0.35)) < 1e-9);
        QVERIFY(qAbs(below.radius - 1.4) < 1e-9);
        QCOMPARE(below.alpha, 143);
    }

    // "Awesome!" alone closes the celebration.
    void celebrationClosesWithAwesome()
    {
        ApiTestFixture f;
        RootNavigator root;
        CoinsCelebrationDialog::show(root.home, 5, 17);
        auto* dialog = qobject_cast<CoinsCelebrationDialog*>(root.navigator.topRoute()->widget());
        QVERIFY(dialog);
        QVERIFY(!root.navigator.topRoute()->popupOptions().barrierDismissible);
        // Lets the entrance animation finish before the button is clicked.
        f.clock.advance(400);
        QCOMPARE(dialog->entranceProgress(), 1.0);
        // The click goes to the dialog itself at the button's rectangle, since the button is
        // reached by position and not as a widget.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->awesomeButtonRect().center());
        QCOMPARE(root.navigator.depth(), 1);
    }

    // The celebration card sits 32 points from the sides of the screen it is shown over.
    void celebrationWidthFollowsTheScreen_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::newRow("narrow") << 400;
        QTest::newRow("wide") << 900;
    }
    void celebrationWidthFollowsTheScreen()
    {
        QFETCH(int, screenWidth);
        ApiTestFixture f;
        RootNavigator root;
        // The navigator stands in for the screen, so it gets its size before the dialog is shown
        // over it.
        root.navigator.resize(screenWidth, 800);
        root.navigator.show();
        CoinsCelebrationDialog::show(root.home, 5, 17);
        auto* dialog = qobject_cast<CoinsCelebrationDialog*>(root.navigator.topRoute()->widget());
        QVERIFY(dialog);
        // Retried while events are processed, because the dialog may not have its final place
        // right after being shown. The width is compared only after that: 336 on the narrow
        // screen, 836 on the wide one.
        QTRY_COMPARE(dialog->mapTo(&root.navigator, QPoint(0, 0)).x(), 32);
        QCOMPARE(dialog->width(), screenWidth - 64);
        f.clock.advance(400);
        // The button must fill most of the card, with less than 32 points of margin on each side
        // on average: more than 272 of 336.
        QVERIFY(dialog->awesomeButtonRect().width() > screenWidth - 64 - 2 * 32);
    }

    // While a checkout is being created the close button waits, but a drag down or a tap outside
    // still closes the sheet.
    void closingWhileACheckoutIsCreated_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("closes");
        QTest::newRow("close button") << "button" << false;
        QTest::newRow("dragged down") << "drag" << true;
        QTest::newRow("tap outside") << "outside" << true;
    }
    void closingWhileACheckoutIsCreated()
    {
        QFETCH(QString, way);
        QFETCH(bool, closes);
        ApiTestFixture f;
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        f.server.on("POST", kCheckoutSession, FakeResponse::json({ { "url", "https://checkout.example/c/pay/cs_1" } }));
        // Set before the tap so that the reply is kept back until release, leaving the checkout
        // unfinished for as long as the test needs.
        f.server.hold();
        OpenSheet open(12);
        open.root.navigator.show();
        open.sheet->mainView()->packCards()[0]->click();
        QVERIFY(open.sheet->isPurchasing());
        // The sheet is closed only once the request is at the server, so the close really falls in
        // the middle of the checkout.
        QVERIFY(WidgetTest::waitFor([&] { return f.server.heldRequestCount() == 1; }));
        QPointer<GetCoinsModal> sheet = open.sheet;
        if (way == QLatin1String("button")) {
            QVERIFY(!open.sheet->mainView()->closeButton()->isEnabled());
            WidgetTest::click(open.sheet->mainView()->closeButton());
        } else if (way == QLatin1String("drag")) {
            // Pulls from near the top edge down by 112 points in two moves, so the sheet sees a
            // drag and not a single jump.
            const int x = sheet->width() / 2;
            QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(x, 8));
            QTest::mouseMove(sheet, QPoint(x, 60));
            QTest::mouseMove(sheet, QPoint(x, 120));
            QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(x, 120));
        } else {
            // The point lies near the top left corner of the sheet's parent, outside the sheet.
            QTest::mouseClick(sheet->parentWidget(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        // Checked before the reply is released, so the result comes from the user's action and not
        // from the checkout finishing.
        QCOMPARE(open.isOpen(), !closes);
        f.server.release();
        QVERIFY(ServerTime::settle());
        // The checkout opens in the browser either way; a sheet closed meanwhile stays closed.
        QCOMPARE(launcher->launched.size(), 1);
        // A depth of 2 is home plus the sheet, which has moved on to the waiting view; 1 means the
        // late reply brought nothing back.
        QCOMPARE(open.root.navigator.depth(), closes ? 1 : 2);
        if (!closes)
            QCOMPARE(open.sheet->view(), GetCoinsModal::View::waiting);
    }

    void subscribeBanner()
    {
        QFETCH(bool, paywall);
        ApiTestFixture f;
        OpenSheet open(3, QStringLiteral("tok"), paywall);
        open.sheet->mainView()->subscribeBanner()->click();
        // The banner closes the sheet whether or not the opener supplied a paywall; only the
        // callback count differs.
        QCOMPARE(open.root.navigator.depth(), 1);
        QCOMPARE(open.paywallCalls, paywall ? 1 : 0);
    }
    void subscribeBanner_data()
    {
        QTest::addColumn<bool>("paywall");
        QTest::newRow("from the Me tab") << true;
        QTest::newRow("from a video room") << false;
    }

    // A sheet closed while its request runs changes nothing and tells nobody.
    void closedWhileWaiting()
    {
        ApiTestFixture f;
        signInForCoins();
        FakeResponse promo = FakeResponse::json({ { "success", true }, { "coins_awarded", 5 } });
        // Leaves time to close the sheet between the arrival of the request and its reply.
        promo.delayMs = 150;
        f.server.on("POST", kPromoRedeem, promo);
        OpenSheet open(12);
        QPointer<GetCoinsModal> sheet = open.sheet;
        open.redeem(QStringLiteral("WELCOME50"));
        QVERIFY(f.server.waitForRequests(1));
        open.root.navigator.pop();
        // Gives the late reply time to come in; otherwise the checks below would run before
        // anything could go wrong.
        QVERIFY(ServerTime::settle());
        QVERIFY(open.updates.isEmpty());
        // Also rules out a celebration pushed over the home page by the late success.
        QCOMPARE(open.root.navigator.depth(), 1);
    }
};

#include "tests/support/test_registration.h"
// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
TALVIO_TEST_MAIN(TestGetCoinsModal)
#include "tst_get_coins_modal.moc"
