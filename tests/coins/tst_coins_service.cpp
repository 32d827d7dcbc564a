/*
 * Runs the shared coin wallet against a fake HTTP server and checks how balances, spends, refunds
 * and failures reach its coins, its error text and its cache. Most tests build a CoinsFixture,
 * which signs a user in, then register replies by method and path, run the wallet's asynchronous
 * tasks to their end and read the wallet and the recorded requests. Session, preferences and
 * wallet are shared instances, so a step taken on one of them shows in the others. A reply has to
 * be registered before the call that uses it, and registering the same path again replaces the
 * answer.
 */
#include "app/core/session/user_session.h"
#include "app/services/coins/coins_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Used both to sign in and as the cache owner in test rows, so "own cache" matches the signed-in
// user.
const QString kCoinsUser = QStringLiteral("user-coins-1");
const QString kBalancePath = QStringLiteral("/credits/balance");

// A signed-in user and the wallet's canned backend.
struct CoinsFixture {
    ApiTestFixture f;
    // A reference to the one shared service, not a copy: what a test does through heartsService()
    // or UserSession shows here too.
    CoinsService& wallet = coinsService();

    explicit CoinsFixture(const QString& userId = kCoinsUser) { signIn(userId); }

    // Saves the id, then a token made from it, such as "token-user-coins-1". Saving the token is a
    // task and is waited for, so a request made right afterwards finds it. Tests call this again
    // to change user midway.
    void signIn(const QString& userId)
    {
        UserSession::instance().saveUserId(userId);
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("token-") + userId));
    }
    // Calling this a second time changes what later loads get, which is how a test turns a working
    // backend into a failing one.
    void answerBalance(const QByteArray& json, int status = 200)
    {
        f.server.on("GET", kBalancePath, FakeResponse::reply(status, json));
    }
    // Gives no result: a failed load shows in wallet.error() and in the coins that remain.
    void load() { TaskTest::waitForTask(wallet.loadBalance()); }
    // The raw JSON text as stored. A missing entry reads as an empty string, so isEmpty() means
    // that nothing is cached.
    QString cache() const
    {
        return Preferences::instance().getString(QString::fromLatin1(CoinsService::kCacheKey)).value_or(QString());
    }
};

} // namespace

// Lets QtTest carry the enum in a data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CoinsAction)

class TestCoinsService : public QObject {
    Q_OBJECT

private slots:
    // Pure lookups, so no fixture is needed. QtTest runs this once for each row of the _data slot
    // below.
    void actionsHaveTheirCodesAndCosts()
    {
        QFETCH(CoinsAction, action);
        QFETCH(QString, code);
        QFETCH(double, cost);
        QCOMPARE(CoinsActionDetails::productCode(action), code);
        QCOMPARE(CoinsActionDetails::cost(action), cost);
    }
    // Covering both is not simply twice the price: 1 becomes 2 and 5 becomes 10, but 3 becomes 5.
    // Column names and types must match the QFETCH lines above.
    void actionsHaveTheirCodesAndCosts_data()
    {
        QTest::addColumn<CoinsAction>("action");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("cost");
        QTest::newRow("extend15Min") << CoinsAction::extend15Min << "video_extend_15min" << 1.0;
        QTest::newRow("extend15MinCoverBoth") << CoinsAction::extend15MinCoverBoth << "video_extend_15min_both" << 2.0;
        QTest::newRow("extendUnlimited") << CoinsAction::extendUnlimited << "video_extend_unlimited" << 3.0;
        QTest::newRow("extendUnlimitedCoverBoth")
            << CoinsAction::extendUnlimitedCoverBoth << "video_extend_unlimited_both" << 5.0;
        QTest::newRow("sendFriendRequest") << CoinsAction::sendFriendRequest << "video_friend_request" << 5.0;
        QTest::newRow("sendFriendRequestCoverBoth")
            << CoinsAction::sendFriendRequestCoverBoth << "video_friend_request_both" << 10.0;
        QTest::newRow("bibleExtend30Min") << CoinsAction::bibleExtend30Min << "bible_extend_30min" << 2.0;
        QTest::newRow("partyExtend15Min") << CoinsAction::partyExtend15Min << "party_extend_15min" << 1.0;
        QTest::newRow("partyExtendUnlimited") << CoinsAction::partyExtendUnlimited << "party_extend_unlimited" << 3.0;
    }

    // Free coins count: 0 paid and 1 free affords a 1-coin action but not a 2-coin one, and the
    // short spend never reaches the backend. One wallet under both names.
    void freeCoinsCountAndAShortSpendSendsNothing()
    {
        CoinsFixture c;
        c.answerBalance(R"({"current_balance":0,"free_balance":1})");
        // Registered although the first spends must not reach it: a request sent by mistake would
        // succeed and be recorded. The last spend needs it as well.
        c.f.server.on("POST", "/credits/redeem", FakeResponse::json({ { "current_balance", 0 } }));
        // Loaded through the other accessor and read through c.wallet below, so the two must share
        // their state.
        TaskTest::waitForTask(heartsService().loadBalance());
        QCOMPARE(&heartsService(), &coinsService());
        QCOMPARE(c.wallet.coins(), 1.0);
        QVERIFY(c.wallet.canAfford(CoinsAction::extend15Min));
        QVERIFY(!c.wallet.canAfford(CoinsAction::extend15MinCoverBoth));
        QVERIFY(!c.wallet.canAffordAmount(1.5));

        QVERIFY(!TaskTest::waitForTask(c.wallet.spend(CoinsAction::extend15MinCoverBoth)));
        QCOMPARE(c.wallet.error(), QStringLiteral("Not enough coins"));
        // The caller's amount decides here, not the price of the product: 2.5 is more than the 1
        // coin held.
        QVERIFY(!TaskTest::waitForTask(c.wallet.spendAmount(QStringLiteral("party_extend_15min"), 2.5)));
        QVERIFY(c.f.server.requestsTo("/credits/redeem").isEmpty());

        // A later spend that passes clears the text.
        QVERIFY(TaskTest::waitForTask(c.wallet.spend(CoinsAction::extend15Min)));
        QCOMPARE(c.wallet.error(), QString());
        // The list was empty just before, so first() is the spend that passed.
        const Json body = c.f.server.requestsTo("/credits/redeem").first().json();
        QCOMPARE(body.at("product_code").get<QString>(), QStringLiteral("video_extend_15min"));
        // A spend by action sends its code alone; spendAmount() does send an amount, as the next
        // test checks.
        QVERIFY(!body.contains("amount"));
    }

    // After a spend the wallet takes current_balance from the reply. If the key is missing it
    // loads the balance instead, and a value that is no number counts as 0 without a load.
    void spendReadsTheReplysBalance()
    {
        QFETCH(QByteArray, reply);
        QFETCH(double, coins);
        QFETCH(int, loads);
        CoinsFixture c;
        // 12 + 3 = 15 coins cover the spend of 4. The free coins and the reset date are there so
        // that their removal can be seen later.
        c.answerBalance(R"({"current_balance":12,"free_balance":3,"free_balance_reset_date":"2026-01-16T06:00:00Z"})");
        c.load();
        // Forgets the first load, so the count of balance requests below covers just what the
        // spend caused.
        c.f.server.clearRequests();
        // Differs from the first answer: 9 + 1 = 10 proves a fresh load, where 15 would mean that
        // the old balance was kept.
        c.f.server.on("GET", kBalancePath, FakeResponse::reply(200, R"({"current_balance":9,"free_balance":1})"));
        c.f.server.on("POST", "/credits/redeem", FakeResponse::reply(200, reply));

        QVERIFY(TaskTest::waitForTask(c.wallet.spendAmount(QStringLiteral("party_extend_unlimited"), 4.0)));
        QCOMPARE(c.wallet.coins(), coins);
        QCOMPARE(c.f.server.requestsTo(kBalancePath).size(), loads);
        // Compared as text because the wire form matters: a whole amount is written 4.0, not 4.
        QVERIFY(WireJson::dump(c.f.server.requestsTo("/credits/redeem").first().json()).contains(R"("amount":4.0)"));
        // The cache holds what the wallet holds, with its owner.
        const Json cached = WireJson::parse(c.cache());
        // The sum is compared because the split differs: 7 + 0 when the reply gave the balance, 9
        // + 1 after a load.
        QCOMPARE(cached.at("balance").get<double>() + cached.at("free_balance").get<double>(), coins);
        QCOMPARE(cached.at("user_id").get<QString>(), kCoinsUser);
        // A balance taken from the reply replaces the free part too. Were the old 3 free coins
        // kept, a reply of 7 would show as 10.
        if (loads == 0) {
            QCOMPARE(c.wallet.balance().freeBalance, 0.0);
            QVERIFY(!c.wallet.balance().freeBalanceResetDate);
            QVERIFY(cached.at("free_balance_reset_date").is_null());
        }
    }
    void spendReadsTheReplysBalance_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<double>("coins");
        QTest::addColumn<int>("loads");
        QTest::newRow("current_balance 7") << QByteArray(R"({"current_balance":7})") << 7.0 << 0;
        QTest::newRow("none: a load follows") << QByteArray(R"({"success":true})") << 10.0 << 1;
        QTest::newRow("not a number") << QByteArray(R"({"current_balance":"lots"})") << 0.0 << 0;
    }

    // With a user id but no token, loading, spending and refunding each stop before the network,
    // so even the total request count stays 0.
    void withoutATokenNothingIsSent()
    {
        CoinsFixture c;
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        c.load();
        QCOMPARE(c.wallet.error(), QStringLiteral("Not authenticated"));
        QVERIFY(!TaskTest::waitForTask(c.wallet.spend(CoinsAction::extend15Min)));
        QVERIFY(!TaskTest::waitForTask(c.wallet.requestGracePeriodRefund(std::nullopt, 1.0)));
        QCOMPARE(c.wallet.error(), QStringLiteral("Not authenticated"));
        QCOMPARE(c.f.server.requestCount(), 0);
    }

    // A failed load falls back to the user's own cache only.
    void aFailedLoadFallsBackToTheUsersOwnCache()
    {
        QFETCH(QString, cacheOwner);
        QFETCH(double, coins);
        CoinsFixture c;
        c.answerBalance(R"({"current_balance":5,"free_balance":0})");
        c.load();
        // An empty owner stands for the row without a cache. The first load has written an entry,
        // so it has to be removed here.
        if (cacheOwner.isEmpty()) {
            Preferences::instance().remove(QString::fromLatin1(CoinsService::kCacheKey));
        } else {
            // 30 paid and 2 free coins make the 32 that the "own cache" row expects. The owner is
            // added to the record by hand.
            Json record = CoinsBalance { 30, 2, std::nullopt, std::nullopt }.toJson();
            record["user_id"] = cacheOwner;
            Preferences::instance().setString(QString::fromLatin1(CoinsService::kCacheKey), WireJson::dump(record));
        }
        c.answerBalance(R"({"error":"down"})", 500);
        // Created after the first load, so it counts the signals of the failing load alone.
        QSignalSpy changed(&c.wallet, &CoinsService::changed);
        c.load();
        // The error is set even when the cache supplies the coins.
        QCOMPARE(c.wallet.error(), QStringLiteral("Exception: Failed to fetch credits balance: 500"));
        QCOMPARE(c.wallet.coins(), coins);
        QVERIFY(changed.size() >= 2);
    }
    // The 5 in two of the rows is what the first load left in the wallet.
    void aFailedLoadFallsBackToTheUsersOwnCache_data()
    {
        QTest::addColumn<QString>("cacheOwner");
        QTest::addColumn<double>("coins");
        QTest::newRow("no cache: unchanged") << QString() << 5.0;
        QTest::newRow("own cache") << kCoinsUser << 32.0;
        QTest::newRow("another user's cache: unchanged") << QStringLiteral("user-other") << 5.0;
    }

    // The next user never sees the last one's balance: not after a sign-out, not from the cache.
    void signOutForgetsTheBalanceAndItsCache()
    {
        CoinsFixture c;
        c.answerBalance(R"({"current_balance":40,"free_balance":3})");
        c.load();
        // Makes the later check for an empty cache meaningful: there was something to remove.
        QVERIFY(!c.cache().isEmpty());
        TaskTest::waitForTask(UserSession::instance().signOut());
        QCOMPARE(c.wallet.coins(), 0.0);
        QVERIFY(c.cache().isEmpty());

        c.signIn(QStringLiteral("user-next"));
        // With no backend to answer, the load has just the wallet's memory and the cache to fall
        // back on, and neither may still hold the 43 coins.
        c.f.pointAtClosedPort();
        c.load();
        QVERIFY(!c.wallet.error().isEmpty());
        QCOMPARE(c.wallet.coins(), 0.0);
    }

    // The whole body is compared as text, so an extra key or an amount written as 4 would fail. No
    // balance is loaded first: the 14 comes from the refund's reply.
    void refundSendsItsBody()
    {
        QFETCH(std::optional<QString>, sessionId);
        QFETCH(QString, body);
        CoinsFixture c;
        c.f.server.on("POST", "/credits/refund", FakeResponse::json({ { "current_balance", 14 } }));
        QVERIFY(TaskTest::waitForTask(c.wallet.requestGracePeriodRefund(sessionId, 4.0)));
        QCOMPARE(WireJson::dump(c.f.server.requestsTo("/credits/refund").first().json()), body);
        QCOMPARE(c.wallet.coins(), 14.0);
    }
    // An empty session id is treated like a missing one, and the key is left out.
    void refundSendsItsBody_data()
    {
        QTest::addColumn<std::optional<QString>>("sessionId");
        QTest::addColumn<QString>("body");
        QTest::newRow("with a session") << std::optional<QString>(QStringLiteral("room-9"))
                                        << R"({"amount":4.0,"reason":"partner_left_early","session_id":"room-9"})";
        QTest::newRow("without") << std::optional<QString>() << R"({"amount":4.0,"reason":"partner_left_early"})";
        QTest::newRow("with an empty one")
            << std::optional<QString>(QString()) << R"({"amount":4.0,"reason":"partner_left_early"})";
    }

    // A refused refund credits nothing: the coins would not be there to spend.
    void aRefusedRefundCreditsNothing()
    {
        CoinsFixture c;
        c.answerBalance(R"({"current_balance":6,"free_balance":0})");
        c.load();
        // The text after "Refund failed: " is taken from this reply's error key.
        c.f.server.on("POST", "/credits/refund", FakeResponse::reply(403, R"({"error":"not_eligible"})"));
        QVERIFY(!TaskTest::waitForTask(c.wallet.requestGracePeriodRefund(QStringLiteral("room-1"), 4.0)));
        QCOMPARE(c.wallet.error(), QStringLiteral("Exception: Refund failed: not_eligible"));
        QCOMPARE(c.wallet.coins(), 6.0);
        // The cache must agree with the wallet; a credited refund would have made it 10.
        QCOMPARE(WireJson::parse(c.cache()).at("balance").get<double>(), 6.0);
        // The refusal must not block later loads: the next one brings 8.
        c.answerBalance(R"({"current_balance":8,"free_balance":0})");
        c.load();
        QCOMPARE(c.wallet.coins(), 8.0);
    }
};

#include "tests/support/test_registration.h"
// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
TALVIO_TEST_GUILESS_MAIN(TestCoinsService)
#include "tst_coins_service.moc"
