/*
 * Checks the app's coin wallet, subscription, promo code and notification calls from the request
 * they send to the answer they hand back. Most slots script one reply on the server inside
 * ApiTestFixture, run a task to its end and compare the recorded request and the result; the last
 * group runs the same services against a FakeBackend that keeps accounts and balances between
 * calls. Slots with a matching _data slot run once per row of that table. Time comes from a
 * virtual clock, so the wallet day, token lifetimes and timeouts are moved by hand, and the order
 * of clock changes, sign-ins and calls matters.
 */
#include "app/api/promo/promo_api.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/models/arcade_extension.h"
#include "app/models/coins_balance.h"
#include "app/models/subscription_benefits.h"
#include "app/services/api/credits/credits_service.h"
#include "app/services/api/notification_api_service.h"
#include "app/services/api/subscription/subscription_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/notification_area.h"
#include "tools/fake-backend/wallet_area.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Makes a token that still has life left; the expired case further down passes -1 to the same
// helper.
QString walletEndpointsValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(600);
}

// Waits for the save to finish, so that a call made on the next line already finds the token.
// PromoApi needs this, because it takes no token argument and uses the stored session.
void walletEndpointsStoreToken(const std::optional<QString>& token)
{
    TaskTest::waitForTask(UserSession::instance().saveToken(token));
}

// Turns a value into compact text, so that a comparison also covers key order and the spelling of
// numbers: 5 and 5.0 differ here.
QString walletEndpointsShow(const Json& json)
{
    return WireJson::dump(json);
}

// The fake backend, with the app pointed at it and a signed-in user.
struct WalletEndpointsBackendFixture {
    // Members are built in this order and destroyed in reverse, so the app fixture is ready before
    // the backend starts and is still there while the backend goes away.
    ApiTestFixture f;
    FakeBackend backend;
    QString token;
    QString userId;

    WalletEndpointsBackendFixture()
    {
        // Listening comes first because the address given to the app on the next line is read from
        // the backend itself.
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        // The account is dereferenced without a check, so the demo account has to exist in a new
        // backend.
        userId = backend.area<CognitoArea>().accountState(QString::fromLatin1(CognitoArea::kDemoEmail))->userId;
        signIn();
    }

    // A fresh session (tokens last an hour on the clock).
    void signIn()
    {
        // Replaces both copies of the token: the member, which tests pass to services explicitly,
        // and the stored one, which promo calls use. Call it again after moving the clock past a
        // token's lifetime.
        token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        walletEndpointsStoreToken(token);
    }
};

} // namespace

// These macros specialise a Qt template, so they stay at global scope, outside the namespace
// above. SubscriptionTier serves as a test data column, whose cells are stored by meta type.
Q_DECLARE_METATYPE(ArcadeExtension)
Q_DECLARE_METATYPE(SubscriptionTier)

class TestWalletEndpoints : public QObject {
    Q_OBJECT

private slots:
    // ---- records ----

    void coinsBalanceReadsAmountsThroughItsFallbacks()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, balance);
        QFETCH(double, freeBalance);
        const CoinsBalance read = CoinsBalance::fromJson(WireJson::parse(json));
        QCOMPARE(read.balance, balance);
        QCOMPARE(read.freeBalance, freeBalance);
    }
    void coinsBalanceReadsAmountsThroughItsFallbacks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("freeBalance");
        QTest::newRow("current first") << QByteArray(R"({"current_balance":12,"balance":30})") << 12.0 << 0.0;
        QTest::newRow("balance alone") << QByteArray(R"({"balance":30.5})") << 30.5 << 0.0;
        QTest::newRow("neither") << QByteArray("{}") << 0.0 << 0.0;
        // A null counts as absent, so the read moves on to the second key and gives 7.
        QTest::newRow("current null") << QByteArray(R"({"current_balance":null,"balance":7})") << 7.0 << 0.0;
        QTest::newRow("free first") << QByteArray(R"({"free_balance":1,"daily_free_remaining":2})") << 0.0 << 1.0;
        QTest::newRow("free null") << QByteArray(R"({"free_balance":null,"daily_free_remaining":2})") << 0.0 << 2.0;
        // A number sent as text is read as that number; other text counts as 0.
        QTest::newRow("numeric text") << QByteArray(R"({"current_balance":"12","free_balance":" 2.5 "})") << 12.0
                                      << 2.5;
        // The second key is read when the first is absent or null, not when it is unreadable:
        // "twelve" is present, so the balance is 0 and the 30 is ignored.
        QTest::newRow("other text") << QByteArray(R"({"current_balance":"twelve","balance":30})") << 0.0 << 0.0;
        // Many number parsers accept these two words; the read must turn them into 0 so that no
        // infinite or undefined amount gets into sums.
        QTest::newRow("not finite") << QByteArray(R"({"current_balance":"inf","free_balance":"nan"})") << 0.0 << 0.0;
        // A boolean is not taken as the number 1.
        QTest::newRow("boolean") << QByteArray(R"({"current_balance":true})") << 0.0 << 0.0;
    }

    // Dates: text that is not a date gives none, a value that is not text fails the read; the
    // cache form reads back as written.
    void coinsBalanceDatesAndCache()
    {
        // add() stamps its result with the current time, so this test puts a virtual clock in
        // place; the exact time check at the end could not hold against a running clock.
        VirtualClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 30), QTimeZone::utc()));
        const CoinsBalance read = CoinsBalance::fromJson(WireJson::parse(QByteArray(
            R"({"current_balance":5,"last_updated":"2026-03-10T08:00:00.123456Z","free_balance_reset_date":"soon"})")));
        QCOMPARE(read.lastUpdated->toString(), QStringLiteral("2026-03-10T08:00:00.123456Z"));
        QVERIFY(!read.freeBalanceResetDate);
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, CoinsBalance::fromJson(WireJson::parse(QByteArray(R"({"last_updated":5})"))));

        // The cache form always spells amounts as real numbers, so the 5 read from the wire comes
        // out as 5.0, and the date that could not be read is written as null. The microseconds of
        // the other date are kept.
        QCOMPARE(walletEndpointsShow(read.toJson()),
            QStringLiteral(
                R"({"balance":5.0,"free_balance":0.0,"last_updated":"2026-03-10T08:00:00.123456Z","free_balance_reset_date":null})"));
        // The cache form has no "current_balance" key. Reading it back works through the fallback
        // to "balance", so dropping that fallback would lose cached amounts.
        QCOMPARE(CoinsBalance::fromJson(read.toJson()), read);

        // add() returns a new record and leaves its source alone: 5 + 2.5 gives 7.5 in the copy,
        // while the original still holds 5. The free balance is carried over unchanged.
        const CoinsBalance added = read.add(2.5);
        QCOMPARE(added.balance, 7.5);
        QCOMPARE(added.freeBalance, read.freeBalance);
        QCOMPARE(added.lastUpdated->millisecondsSinceEpoch(), clock.nowMs());
        QCOMPARE(read.balance, 5.0);
    }

    void extensionsAreFreeForBasicAndPro()
    {
        QFETCH(SubscriptionTier, tier);
        QFETCH(bool, free);
        // The answer depends on the tier alone, so each row expects the same result for the three
        // extensions.
        for (const ArcadeExtension extension :
            { ArcadeExtension::fifteenMinutes, ArcadeExtension::thirtyMinutes, ArcadeExtension::unlimited })
            QCOMPARE(ArcadeExtensionDetails::isFreeForTier(extension, tier), free);
    }
    void extensionsAreFreeForBasicAndPro_data()
    {
        QTest::addColumn<SubscriptionTier>("tier");
        QTest::addColumn<bool>("free");
        QTest::newRow("none") << SubscriptionTier::none << false;
        QTest::newRow("basic") << SubscriptionTier::basic << true;
        QTest::newRow("pro") << SubscriptionTier::pro << true;
    }

    void subscriptionBenefitsOfEachTier()
    {
        const SubscriptionBenefits& free = SubscriptionBenefits::forTier(SubscriptionTier::none);
        const SubscriptionBenefits& pro = SubscriptionBenefits::forTier(SubscriptionTier::pro);
        // Compares addresses, not contents: asking twice for a tier gives the same object, so the
        // references taken above are not to per-call copies.
        QCOMPARE(&SubscriptionBenefits::forTier(SubscriptionTier::pro), &pro);
        QCOMPARE(free.displayName(), QStringLiteral("Free"));
        QCOMPARE(SubscriptionBenefits::forTier(SubscriptionTier::basic).freeExtensionsPerCall, 1);
        // In these limits -1 means unlimited, as the pro tier's benefit text below says in words.
        // Code that counts against a limit has to test for it before comparing.
        QCOMPARE(pro.freeExtensionsPerCall, -1);
        QCOMPARE(pro.friendRequestsPerWeek, -1);
        QCOMPARE(free.friendRequestsPerWeek, 5);
        QCOMPARE(pro.benefitsList(),
            QStringList({ "Unlimited extensions & friend requests", "Premium matching experience" }));
        // The marker for unlimited must not reach text shown to users.
        QVERIFY(!free.benefitsList().join(' ').contains("-1"));
    }

    // ---- CreditsService ----

    // The wallet's day starts at 06:00 local time; both the balance query and the redeem body
    // name it.
    void walletDayStartsAtSix()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, day);
        ApiTestFixture f;
        // The rows build their times without a zone, which Qt takes as local time. That is what
        // the rule needs, since the day changes at six on the user's own clock, not in UTC.
        f.clock.setNow(now);
        f.server.on("GET", "/credits/balance", FakeResponse::json({ { "current_balance", 1 } }));
        f.server.on("POST", "/credits/redeem", FakeResponse::json({ { "current_balance", 0 } }));

        // The reply does not matter here; the call is made so that the server records its query.
        TaskTest::waitForTask(CreditsService::getBalance(walletEndpointsValidToken()));
        QCOMPARE(f.server.requests().last().queryValue("local_date"), day);
        TaskTest::waitForTask(CreditsService::redeem("video_extend_15min", walletEndpointsValidToken()));
        QCOMPARE(f.server.requests().last().json().at("local_date").get<QString>(), day);
    }
    void walletDayStartsAtSix_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("day");
        // Before six the hour still belongs to the day before, so 05:59 on 10 March is named 9
        // March. From 06:00 to midnight the name is the calendar date.
        QTest::newRow("05:59") << QDateTime(QDate(2026, 3, 10), QTime(5, 59)) << "2026-03-09";
        // The last millisecond before the change, which would expose a limit that is rounded to
        // whole seconds or minutes.
        QTest::newRow("05:59:59.999") << QDateTime(QDate(2026, 3, 10), QTime(5, 59, 59, 999)) << "2026-03-09";
        QTest::newRow("06:00") << QDateTime(QDate(2026, 3, 10), QTime(6, 0)) << "2026-03-10";
        QTest::newRow("23:59") << QDateTime(QDate(2026, 3, 10), QTime(23, 59)) << "2026-03-10";
        // Going back one day has to cross month and year ends: half past midnight on 1 January
        // 2026 belongs to 31 December 2025.
        QTest::newRow("new year's night") << QDateTime(QDate(2026, 1, 1), QTime(0, 30)) << "2025-12-31";
        // 2027 is not a leap year, so the day before 1 March is 28 February.
        QTest::newRow("1 March, common year") << QDateTime(QDate(2027, 3, 1), QTime(2, 0)) << "2027-02-28";
    }

    void balanceAnswers()
    {
        ApiTestFixture f;
        // The replies are used up one per request in this order, so the calls below must keep
        // their order too; an unexpected retry would take the next reply and shift the rest.
        f.server.onSequence("GET", "/credits/balance",
            { FakeResponse::json({ { "current_balance", 4 }, { "free_balance", 3 } }),
                FakeResponse::json({ { "error", "down" } }, 503), FakeResponse::reply(200, "<html></html>") });
        const QString token = walletEndpointsValidToken();
        const Json balance = TaskTest::waitForTask(CreditsService::getBalance(token));
        QCOMPARE(CoinsBalance::fromJson(balance).freeBalance, 3.0);
        QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(TaskTest::failureText(CreditsService::getBalance(token)),
            QStringLiteral("Exception: Failed to fetch credits balance: 503"));
        QCOMPARE(f.server.requestCount(), 2); // sent once, not retried
        // A status of 200 is not enough: an HTML body is reported as a failure of its own kind
        // instead of being passed on as a balance.
        QVERIFY(TaskTest::failureText(CreditsService::getBalance(token)).startsWith("Server returned HTML"));

        // Offline, the call fails before anything is sent, so the count stays at the three
        // requests made above.
        f.connectivity->setOnline(false);
        QCOMPARE(TaskTest::failureText(CreditsService::getBalance(token)),
            QStringLiteral("SocketException: No internet connection"));
        QCOMPARE(f.server.requestCount(), 3);
    }

    void redeemAndRefundFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, redeemText);
        ApiTestFixture f;
        f.server.on("POST", "/credits/redeem", FakeResponse::reply(status, body));
        f.server.on("POST", "/credits/refund", FakeResponse::reply(status, body));
        // Redeem and refund get the same reply and must derive the same reason from it; the two
        // messages differ just in their prefix.
        QCOMPARE(TaskTest::failureText(CreditsService::redeem("video_friend_request", walletEndpointsValidToken())),
            "Exception: Redeem failed: " + redeemText);
        QCOMPARE(TaskTest::failureText(CreditsService::refundGracePeriod(std::nullopt, walletEndpointsValidToken(), 3)),
            "Exception: Refund failed: " + redeemText);
    }
    void redeemAndRefundFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("redeemText");
        // When both keys are filled, "error" wins over "message".
        QTest::newRow("402 error") << 402 << QByteArray(R"({"error":"insufficient_credits","message":"m"})")
                                   << "insufficient_credits";
        // A null "error" is skipped, so the reason comes from "message".
        QTest::newRow("402 message") << 402 << QByteArray(R"({"error":null,"message":"Not enough coins"})")
                                     << "Not enough coins";
        // An empty body is treated as an object without keys, not as broken JSON, so the reason is
        // the general one and not "HTTP 402".
        QTest::newRow("402 empty") << 402 << QByteArray() << "unknown_error";
        // A body that cannot be read as JSON leaves the status as the one thing to report; the
        // next row shows the same for plain text.
        QTest::newRow("502 HTML") << 502 << QByteArray("<html>Bad gateway</html>") << "HTTP 502";
        QTest::newRow("500 not JSON") << 500 << QByteArray("oops") << "HTTP 500";
    }

    // The bodies: amount only when given and always as a real number, session id only when given.
    void redeemAndRefundBodies()
    {
        ApiTestFixture f;
        // Noon is well past the six o'clock change, so the bodies below carry the calendar date.
        f.clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        f.server.on("POST", "/credits/redeem", FakeResponse::json({ { "current_balance", 9 } }));
        f.server.on("POST", "/credits/refund", FakeResponse::empty(200));
        const QString token = walletEndpointsValidToken();

        // The reply is handed on as received: the 9 stays a whole number here, unlike amounts in
        // the request bodies.
        QCOMPARE(walletEndpointsShow(TaskTest::waitForTask(CreditsService::redeem("party_extend_15min", token))),
            QStringLiteral(R"({"current_balance":9})"));
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"product_code":"party_extend_15min","local_date":"2026-03-10"})"));
        // The whole number 4 goes out as 4.0, and its key comes last. Bodies are compared byte for
        // byte, so a change of key order fails the test as well.
        TaskTest::waitForTask(CreditsService::redeem("group_cover_all", token, 4));
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"product_code":"group_cover_all","local_date":"2026-03-10","amount":4.0})"));

        // The refund endpoint answers 200 with no body, which reads as an empty object, so callers
        // get a value they can look into and not a parse failure.
        QCOMPARE(walletEndpointsShow(
                     TaskTest::waitForTask(CreditsService::refundGracePeriod(QStringLiteral("room-1"), token, 5))),
            QStringLiteral("{}"));
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"amount":5.0,"reason":"partner_left_early","session_id":"room-1"})"));
        // Without a session the key is left out altogether, not sent as null.
        TaskTest::waitForTask(CreditsService::refundGracePeriod(std::nullopt, token, 1.5));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"amount":1.5,"reason":"partner_left_early"})"));
    }

    // ---- SubscriptionService ----

    void checkSubscriptionNeverRaises()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        ApiTestFixture f;
        // Whatever the server answers, the task ends with an object: a failure becomes "active"
        // false plus a message, so callers need no error path for these cases.
        f.server.on("GET", "/checkSubscription", FakeResponse::reply(status, body));
        const Json reply
            = TaskTest::waitForTask(SubscriptionService::checkSubscription(walletEndpointsValidToken(), "u 1"));
        QCOMPARE(walletEndpointsShow(reply), answer);
        // One request even for the 5xx rows, so a server error is not retried.
        QCOMPARE(f.server.requestCount(), 1);
        // The space in the user id shows the encoding: it is sent as %20, not as a plus sign.
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("user_id=u%201"));
    }
    void checkSubscriptionNeverRaises_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        // A good reply is passed through with its keys in the same order, which lets the row use
        // this text both as the body and as the expected answer.
        const QByteArray active = R"({"active":true,"plan_type":"pro","features":["x"],"auto_renew":true})";
        QTest::newRow("200 unchanged") << 200 << active << QString::fromUtf8(active);
        QTest::newRow("404 error") << 404 << QByteArray(R"({"error":"No such user"})")
                                   << R"({"active":false,"message":"No such user"})";
        // With no "error" to quote, the message is built from the status.
        QTest::newRow("500 no error") << 500 << QByteArray() << R"({"active":false,"message":"Error 500"})";
        QTest::newRow("502 HTML")
            << 502 << QByteArray("<html></html>")
            << "{\"active\":false,\"message\":\"Response format error: Server returned HTML instead of "
               "JSON. This usually indicates a server error or wrong endpoint.\"}";
    }

    void checkSubscriptionWithoutTokenOrNetwork()
    {
        ApiTestFixture f;
        // An expired token is turned into an inactive answer before any request; the count at the
        // end of the test covers this call as well as the offline one.
        const std::optional<QString> expired = FakeAuthClient::idTokenExpiringIn(-1);
        QCOMPARE(walletEndpointsShow(TaskTest::waitForTask(SubscriptionService::checkSubscription(expired, "u"))),
            QStringLiteral(R"({"active":false,"message":"Authentication failed"})"));
        f.connectivity->setOnline(false);
        // The call is started without waiting for it. The clock then moves on by 6000 ms, so that
        // waits the call makes on the virtual clock can run out before the result is read.
        TaskTest::Running<Json> offline(SubscriptionService::getSubscriptionDetails(walletEndpointsValidToken(), "u"));
        f.clock.advance(6000);
        // The details form adds a "plan_type" of "free" to the plain failure answer, so readers of
        // the plan find the key in this case too.
        QCOMPARE(walletEndpointsShow(offline.result()),
            QStringLiteral("{\"active\":false,\"plan_type\":\"free\",\"message\":\"Network connection issue. "
                           "Please check your internet.\"}"));
        QCOMPARE(f.server.requestCount(), 0);
    }

    void subscriptionDetailsFillTheGaps()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, details);
        ApiTestFixture f;
        f.server.on("GET", "/checkSubscription", FakeResponse::rawJson(reply));
        QCOMPARE(walletEndpointsShow(TaskTest::waitForTask(
                     SubscriptionService::getSubscriptionDetails(walletEndpointsValidToken(), "u"))),
            details);
    }
    void subscriptionDetailsFillTheGaps_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("details");
        // An active plan comes out with a fixed set of keys. The null plan type is filled like a
        // missing one, giving "unknown", and the rest get a null date, an empty list and false.
        QTest::newRow("active, bare") << QByteArray(R"({"active":true,"plan_type":null})")
                                      << R"({"active":true,"plan_type":"unknown","expiration_date":null,)"
                                         R"("features":[],"auto_renew":false})";
        // Given values win over the defaults, while "message" is dropped because it is not among
        // the keys of an active answer.
        QTest::newRow("active, full") << QByteArray(
            R"({"active":true,"plan_type":"talvio_basic_monthly","expiration_date":"2026-04-01","features":["a"],"auto_renew":true,"message":"ok"})")
                                      << R"({"active":true,"plan_type":"talvio_basic_monthly","expiration_date":"2026-04-01",)"
                                         R"("features":["a"],"auto_renew":true})";
        // The text "true" is not the boolean true, so the plan counts as inactive. The server's
        // message is still kept.
        QTest::newRow("active as text") << QByteArray(R"({"active":"true","message":"odd"})")
                                        << R"({"active":false,"plan_type":"free","message":"odd"})";
        QTest::newRow("inactive") << QByteArray(R"({"active":false})")
                                  << R"({"active":false,"plan_type":"free","message":"No active subscription"})";
    }

    // ---- PromoApi ----

    void promoCodeAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        ApiTestFixture f;
        const QString token = walletEndpointsValidToken();
        // The promo call finds its token in the session, so the token has to be saved before the
        // call; the header check below compares with this same value.
        walletEndpointsStoreToken(token);
        f.server.on("POST", "/promo/redeem", FakeResponse::reply(status, body));
        // The table mixes two outcomes. Rows with an object expect a returned answer, compared
        // whole; rows with plain words expect an exception whose text starts with them. If a row
        // ends the other way, the texts differ and the comparison fails.
        try {
            QCOMPARE(walletEndpointsShow(TaskTest::waitForTask(PromoApi::redeemPromoCode("  welcome50 "))), result);
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()).left(result.size()), result);
        }
        const RecordedRequest sent = f.server.requests().last();
        // The code is trimmed and put in capitals before sending, so "  welcome50 " goes out as
        // "WELCOME50". This and the header checks run for rows that end in an exception too.
        QCOMPARE(sent.body, QByteArray(R"({"code":"WELCOME50"})"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QVERIFY(sent.header("Content-Type").startsWith("application/json"));
        QVERIFY(!sent.hasHeader("X-User-Timezone"));
    }
    void promoCodeAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        // The body has no "success" key; the client adds it from the status.
        QTest::newRow("200 full") << 200
                                  << QByteArray(R"({"message":"50 coins!","coins_awarded":50,"new_balance":70.5})")
                                  << R"({"success":true,"message":"50 coins!","coins_awarded":50,"new_balance":70.5})";
        // Missing values get defaults: no coins awarded, and a null balance, which tells an
        // unknown balance apart from a balance of 0.
        QTest::newRow("200 bare") << 200 << QByteArray("{}")
                                  << R"({"success":true,"message":"Promo code redeemed!","coins_awarded":0,)"
                                     R"("new_balance":null})";
        QTest::newRow("400 error") << 400 << QByteArray(R"({"error":"Bad","message":"m"})")
                                   << R"({"success":false,"message":"Bad"})";
        QTest::newRow("400 message") << 400 << QByteArray(R"({"message":"m"})") << R"({"success":false,"message":"m"})";
        QTest::newRow("400 bare") << 400 << QByteArray("{}") << R"({"success":false,"message":"Invalid promo code"})";
        // For a 404 the fixed text is used even when the body has an "error"; a 400 or a 410
        // quotes the server's text instead.
        QTest::newRow("404 with error") << 404 << QByteArray(R"({"error":"Nope"})")
                                        << R"({"success":false,"message":"Promo code not found"})";
        // The body is parsed but its content is not used for a 404, so a list does no harm here,
        // although the same list fails with a 200.
        QTest::newRow("404 list") << 404 << QByteArray("[1]")
                                  << R"({"success":false,"message":"Promo code not found"})";
        // Parsing comes before the look at the status, so an empty body ends in a parse error and
        // the "not found" text is not reached.
        QTest::newRow("404 empty") << 404 << QByteArray() << "invalid JSON";
        QTest::newRow("409") << 409 << QByteArray("{}")
                             << R"({"success":false,"message":"You have already used this code"})";
        QTest::newRow("410") << 410 << QByteArray("{}")
                             << R"({"success":false,"message":"This promo code has expired"})";
        QTest::newRow("410 error") << 410 << QByteArray(R"({"error":"Ended in May"})")
                                   << R"({"success":false,"message":"Ended in May"})";
        QTest::newRow("500") << 500 << QByteArray("{}")
                             << R"({"success":false,"message":"Failed to redeem promo code"})";
        // The success path reads keys from the body, so a list is refused.
        QTest::newRow("200 list") << 200 << QByteArray("[1]") << "a JSON array is not a JSON object";
        QTest::newRow("500 HTML") << 500 << QByteArray("<html></html>") << "invalid JSON";
    }

    void promoCodeNeedsATokenAndAnswerInTime()
    {
        ApiTestFixture f;
        // The reply is held back for 60 seconds, which has to stay longer than kTimeoutMs or the
        // reply would arrive before the timeout.
        f.server.on("POST", "/promo/redeem", FakeResponse::json({}).after(60 * 1000));
        // This must run before a token is stored: it relies on the session being empty, and the
        // count shows that nothing was sent.
        QCOMPARE(TaskTest::failureText(PromoApi::redeemPromoCode("X")),
            QStringLiteral("Exception: Please sign in to redeem promo codes"));
        QCOMPARE(f.server.requestCount(), 0);

        walletEndpointsStoreToken(walletEndpointsValidToken());
        TaskTest::Running<Json> slow(PromoApi::redeemPromoCode("X"));
        // The clock may move only once the request has reached the server; moved earlier, it could
        // pass the time limit before the call had started waiting.
        QVERIFY(f.server.waitForRequests(1));
        // Tests both sides of the limit: one millisecond short the call is still pending, and the
        // next millisecond ends it.
        f.clock.advance(PromoApi::kTimeoutMs - 1);
        QVERIFY(!slow.done());
        f.clock.advance(1);
        // Moving the clock does not finish the task by itself at once; the event loop has to run
        // for the failure to be delivered.
        QVERIFY(QTest::qWaitFor([&] { return slow.done(); }));
        QCOMPARE(exceptionText(slow.error()), QStringLiteral("Exception: Request timed out. Please try again."));
    }

    // ---- NotificationApiService ----

    void notificationRequests()
    {
        ApiTestFixture f;
        // The method is left open in both routes, so the method check at the end of this test is
        // what shows that preferences are read with GET.
        f.server.on("*", "/notifications/register", FakeResponse::json({ { "success", true } }));
        f.server.on("*", "/notifications/preferences", FakeResponse::json({ { "success", true } }));
        NotificationApiService service;
        const QString token = walletEndpointsValidToken();

        const ApiResponse<Json> registered
            = TaskTest::waitForTask(service.registerPushToken(QStringLiteral("install-1"), "push-1", token, "u-1"));
        QVERIFY(registered.success());
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"deviceToken":"push-1","platform":"macos","device_id":"install-1"})"));
        // Without an install id the "device_id" key is left out, not sent as null.
        TaskTest::waitForTask(service.registerPushToken(std::nullopt, "push-1", token, "u-1"));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"deviceToken":"push-1","platform":"macos"})"));

        QVERIFY(TaskTest::waitForTask(service.getNotificationPreferences(token, "u-1")).success());
        QCOMPARE(f.server.requests().last().method, QByteArray("GET"));
    }

    // Exactly the seven keys, each from the map or its default.
    void notificationPreferencesBody()
    {
        QFETCH(QByteArray, preferences);
        QFETCH(QByteArray, sent);
        ApiTestFixture f;
        f.server.on("PUT", "/notifications/preferences", FakeResponse::json({ { "success", true } }));
        // The unnamed service lives until the end of this whole statement, and so outlasts the
        // wait for its task.
        TaskTest::waitForTask(NotificationApiService().updateNotificationPreferences(
            WireJson::parse(preferences), walletEndpointsValidToken(), "u"));
        QCOMPARE(f.server.requests().last().body, sent);
    }
    void notificationPreferencesBody_data()
    {
        QTest::addColumn<QByteArray>("preferences");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("empty")
            << QByteArray("{}")
            << QByteArray(
                   R"({"session_reminders":true,"weekly_insights":true,"important_updates":true,"min_days_between":2,"has_seen_notification_screen":false,"notification_skipped_at":null,"notifications_enabled":false})");
        // A null counts as not given, so "weekly_insights" goes back to true, and the unknown key
        // "extra" is dropped. The order sent is fixed and does not follow the map:
        // "notifications_enabled" comes first in the input and last in the body.
        QTest::newRow("given, nulls and extras")
            << QByteArray(
                   R"({"notifications_enabled":true,"extra":1,"weekly_insights":null,"min_days_between":5,"notification_skipped_at":"2026-03-01T10:00:00Z"})")
            << QByteArray(
                   R"({"session_reminders":true,"weekly_insights":true,"important_updates":true,"min_days_between":5,"has_seen_notification_screen":false,"notification_skipped_at":"2026-03-01T10:00:00Z","notifications_enabled":true})");
    }

    // ---- against the fake backend ----

    // Free coins belong to the wallet day: they are topped up again once 06:00 has passed.
    void fakeBackendWallet()
    {
        WalletEndpointsBackendFixture b;
        b.f.clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(5, 0)));
        // The fixture signed in before the clock was set, so a new token is needed whose lifetime
        // counts from 05:00.
        b.signIn();
        // Captures the fixture by reference, so calls after a later signIn() use the new token.
        const auto balance
            = [&] { return CoinsBalance::fromJson(TaskTest::waitForTask(CreditsService::getBalance(b.token))); };
        const CoinsBalance start = balance();
        QCOMPARE(start.balance, WalletArea::kStartingCoins);
        QCOMPARE(start.freeBalance, WalletArea::kDailyFreeCoins);
        // At 05:00 the next change of wallet day is still ahead on the same date, so the reset is
        // due at 06:00 on 10 March.
        QCOMPARE(start.freeBalanceResetDate->toLocalTime().toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(6, 0)));

        // This product costs 5. The redeem reply's "current_balance" counts free and paid coins
        // together, whereas the balance call reports the two apart. Free coins are spent first,
        // which is why none are left afterwards.
        const Json spent = TaskTest::waitForTask(CreditsService::redeem("video_extend_unlimited_both", b.token));
        QCOMPARE(
            spent.at("current_balance").get<double>(), WalletArea::kStartingCoins + WalletArea::kDailyFreeCoins - 5);
        QCOMPARE(balance().freeBalance, 0.0);

        b.f.clock.advance(59 * 60 * 1000); // 05:59: still the same wallet day
        QCOMPARE(balance().freeBalance, 0.0);
        b.f.clock.advance(60 * 1000); // 06:00
        // The token from 05:00 lasts an hour and is therefore used up at 06:00, so the session is
        // renewed before the balance is asked for.
        b.signIn();
        QCOMPARE(balance().freeBalance, WalletArea::kDailyFreeCoins);

        QCOMPARE(TaskTest::failureText(CreditsService::redeem("video_friend_request_both", b.token, 100)),
            QStringLiteral("Exception: Redeem failed: insufficient_credits"));
        QCOMPARE(TaskTest::failureText(CreditsService::redeem("no_such_product", b.token)),
            QStringLiteral("Exception: Redeem failed: unknown_product"));
        // After the free coins, 2 of the 5 spent earlier came from the paid ones. The refund of 2
        // goes to the paid side and brings it back to the starting amount; the two refused redeems
        // in between took nothing.
        const Json refunded = TaskTest::waitForTask(CreditsService::refundGracePeriod("room-1", b.token, 2));
        QCOMPARE(refunded.at("paid_balance").get<double>(), WalletArea::kStartingCoins - 2 + 2);
    }

    // Coins buy days of premium or voice mode; the balance counts what was earned and spent.
    void fakeBackendTimeProducts()
    {
        WalletEndpointsBackendFixture b;
        b.signIn();
        // The code adds the 100 coins that the premium product costs; the starting and free coins
        // are what remains for the next purchase.
        TaskTest::waitForTask(PromoApi::redeemPromoCode(QStringLiteral("TALVIO100")));
        const Json premium = TaskTest::waitForTask(CreditsService::redeem("premium_7d", b.token));
        QCOMPARE(premium.at("spent").get<double>(), 100.0);
        const auto until = IsoDateTime::parse(premium.at("premium_until").get<QString>());
        QVERIFY(until);
        // The clock has not moved since the purchase, so the end lies exactly seven days ahead,
        // 604,800,000 ms.
        QCOMPARE(until->millisecondsSinceEpoch() - b.f.clock.nowMs(), 7 * 24 * 3600 * 1000LL);
        // The purchase above left too little for a second product, and the refusal must not change
        // the totals checked next.
        QCOMPARE(TaskTest::failureText(CreditsService::redeem("voice_7d", b.token)),
            QStringLiteral("Exception: Redeem failed: insufficient_credits"));
        const Json balance = TaskTest::waitForTask(CreditsService::getBalance(b.token));
        // The totals explain the balance: the starting coins and the code were earned; the day's
        // free coins paid the first of the hundred.
        QCOMPARE(balance.at("total_credits_earned").get<double>(), WalletArea::kStartingCoins + 100);
        // The total spent covers paid coins, so the day's free coins are taken off the price of
        // 100.
        QCOMPARE(balance.at("credits_spent").get<double>(), 100 - WalletArea::kDailyFreeCoins);
        QCOMPARE(balance.at("current_balance").get<double>(),
            balance.at("total_credits_earned").get<double>() - balance.at("credits_spent").get<double>());
    }

    void fakeBackendPromoCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, first);
        QFETCH(QString, second);
        WalletEndpointsBackendFixture b;
        // The same code is redeemed twice in one backend. The second answer shows whether the
        // first attempt marked the code as used: a successful one does, while a refused one gives
        // the same refusal again.
        QCOMPARE(TaskTest::waitForTask(PromoApi::redeemPromoCode(code)).at("message").get<QString>(), first);
        QCOMPARE(TaskTest::waitForTask(PromoApi::redeemPromoCode(code)).at("message").get<QString>(), second);
    }
    void fakeBackendPromoCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Typed in small letters, the code still matches because the client sends it in capitals;
        // the next row does the same with mixed case.
        QTest::newRow("works once") << "welcome50"
                                    << "50 coins added to your wallet!"
                                    << "You have already used this code";
        QTest::newRow("another") << "Talvio100"
                                 << "100 coins added to your wallet!"
                                 << "You have already used this code";
        QTest::newRow("expired") << "SPRING2023"
                                 << "This promo code has expired"
                                 << "This promo code has expired";
        QTest::newRow("unknown") << "NOPE"
                                 << "Promo code not found"
                                 << "Promo code not found";
        // Trimming leaves an empty code, which gets a message of its own and not "not found".
        QTest::newRow("blank") << "  "
                               << "Promo code is required"
                               << "Promo code is required";
    }

    void fakeBackendSubscriptionAndNotifications()
    {
        WalletEndpointsBackendFixture b;
        const Json free = TaskTest::waitForTask(SubscriptionService::getSubscriptionDetails(b.token, b.userId));
        QCOMPARE(walletEndpointsShow(free),
            QStringLiteral(R"({"active":false,"plan_type":"free","message":"No active subscription"})"));
        // Changes the plan directly in the backend, so the next read shows that the answer comes
        // from there and not from the earlier one.
        b.backend.area<WalletArea>().setSubscription(b.userId, "talvio_pro_monthly");
        const Json pro = TaskTest::waitForTask(SubscriptionService::getSubscriptionDetails(b.token, b.userId));
        QCOMPARE(pro.at("plan_type").get<QString>(), QStringLiteral("talvio_pro_monthly"));
        QVERIFY(pro.at("auto_renew").get<bool>());
        // Asks about another user with the demo user's token: the pro plan belongs to one user id,
        // so the answer for this id is inactive.
        const Json other = TaskTest::waitForTask(SubscriptionService::checkSubscription(b.token, "someone"));
        QVERIFY(other.at("active") == false);

        NotificationApiService service;
        QVERIFY(TaskTest::waitForTask(service.registerPushToken("install-1", "push-1", b.token, b.userId)).success());
        // Looks into the backend's own state, since a successful reply alone would not show that
        // the device was stored under this user.
        QVERIFY(b.backend.area<NotificationArea>().devicesOf(b.userId).contains("push-1"));
        // Two keys are given, but the update sends the full set with defaults for the rest. That
        // is why "session_reminders" reads back as true below, and why a partial map resets
        // settings it leaves out.
        const Json changes = { { "weekly_insights", false }, { "notifications_enabled", true } };
        TaskTest::waitForTask(service.updateNotificationPreferences(changes, b.token, b.userId));
        const ApiResponse<Json> read = TaskTest::waitForTask(service.getNotificationPreferences(b.token, b.userId));
        QVERIFY(read.data()->at("preferences").at("weekly_insights") == false);
        QVERIFY(read.data()->at("preferences").at("notifications_enabled") == true);
        QVERIFY(read.data()->at("preferences").at("session_reminders") == true);
    }
};

#include "tests/support/test_registration.h"
// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included below,
// after the class definition; without it the slots could not be found or linked.
TALVIO_TEST_GUILESS_MAIN(TestWalletEndpoints)
#include "tst_wallet_endpoints.moc"
