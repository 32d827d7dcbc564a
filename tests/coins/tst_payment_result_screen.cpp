/*
 * Drives PaymentResultScreen against a fake HTTP server and checks what it ends up showing,
 * storing and asking for. One test is table driven: each row sets the session and the server's
 * replies, builds the screen, waits until it stops loading, then compares texts, the paid flag and
 * the request paths. The session and the replies have to be in place before the screen is built,
 * because nothing but its constructor starts the work. The other test puts the screen on a
 * navigator and follows its continue button.
 */
#include "app/core/session/user_session.h"
#include "app/features/coins/payment_result_screen.h"
#include "app/features/coins/payment_result_view.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

namespace {

const QString kResultUser = QStringLiteral("user-pay-1");

// The screen once its work is done.
bool paymentResultSettled(PaymentResultScreen& screen)
{
    // The wait's result is passed back so that the caller's QVERIFY stops the test, rather than
    // letting it compare texts of a screen still loading.
    return WidgetTest::waitFor([&screen] { return !screen.isLoading(); });
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot from the one with the
// same name plus _data.
class TestPaymentResultScreen : public QObject {
    Q_OBJECT

private slots:
    // Each route and reply ends in its message; a coin pack's return shows the backend's balance
    // whatever it was before, and a plan's return welcomes aboard whatever the check said.
    void eachOutcomeHasItsMessage()
    {
        // Each fetched type has to match the type given to addColumn for that name, or Qt Test
        // aborts the row.
        QFETCH(bool, isSuccess);
        QFETCH(std::optional<QString>, product);
        QFETCH(std::optional<QString>, tier);
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, balanceReply);
        QFETCH(QByteArray, subscriptionReply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, chip);
        QFETCH(bool, paidFlag);
        QFETCH(QStringList, requests);
        ApiTestFixture f;
        // Signed-out rows save neither id nor token. For the others the token save is awaited, so
        // the screen can't start while it is still under way.
        if (signedIn) {
            UserSession::instance().saveUserId(kResultUser);
            TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
        }
        // Both routes answer in every row, even where no request is expected; a stray call then
        // shows up in the path list compared at the end.
        f.server.on("GET", "/credits/balance", FakeResponse::reply(balanceReply.isEmpty() ? 500 : 200, balanceReply));
        f.server.on("GET", "/checkSubscription", FakeResponse::reply(200, subscriptionReply));

        PaymentResultScreen screen(isSuccess, product, tier);
        QVERIFY(paymentResultSettled(screen));
        QVERIFY(!screen.view()->isShowingSpinner());
        QCOMPARE(screen.view()->titleText(), title);
        QCOMPARE(screen.view()->messageText(), message);
        QCOMPARE(screen.view()->chipText(), chip);
        // The message can't tell an active plan from an inactive one, so this flag is what
        // separates those two rows.
        QCOMPARE(Preferences::instance().getIsPaidUser(), paidFlag);
        QStringList paths;
        // The whole list is compared in order, so a missing, repeated or extra request fails the
        // row.
        for (const RecordedRequest& request : f.server.requests())
            paths << request.path;
        QCOMPARE(paths, requests);
    }
    void eachOutcomeHasItsMessage_data()
    {
        QTest::addColumn<bool>("isSuccess");
        QTest::addColumn<std::optional<QString>>("product");
        QTest::addColumn<std::optional<QString>>("tier");
        QTest::addColumn<bool>("signedIn");
        // Empty: the balance is refused.
        QTest::addColumn<QByteArray>("balanceReply");
        QTest::addColumn<QByteArray>("subscriptionReply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("paidFlag");
        QTest::addColumn<QStringList>("requests");
        // Row values need the exact column type, hence a typed empty optional here and spelled-out
        // QByteArray and QString values in the rows.
        const std::optional<QString> none;
        const QString success = QStringLiteral("Payment Successful!");
        const QByteArray active = R"({"active":true,"plan_type":"talvio_pro_monthly"})";
        const QByteArray inactive = R"({"active":false,"message":"No active subscription"})";
        // The chip for this reply reads 12: the fraction of 12.7 is cut, not rounded to 13, and
        // the free 3 is not added.
        const QByteArray balance = R"({"current_balance":12.7,"free_balance":3})";
        const QStringList noRequests;
        const QStringList balanceRequest { QStringLiteral("/credits/balance") };
        const QStringList checkRequest { QStringLiteral("/checkSubscription") };

        // Signed in and with good replies waiting, a cancelled payment still asks the server
        // nothing.
        QTest::newRow("cancelled") << false << none << none << true << balance << active
                                   << QStringLiteral("Payment Cancelled") << PaymentResultScreen::kCancelledMessage
                                   << QString() << false << noRequests;
        QTest::newRow("signed out") << true << std::optional<QString>("coins_20") << none << false << balance << active
                                    << success << PaymentResultScreen::kSignInMessage << QString() << false
                                    << noRequests;
        QTest::newRow("coins") << true << std::optional<QString>("coins_20") << none << true << balance << active
                               << success << PaymentResultScreen::kCoinsAddedMessage
                               << QStringLiteral("Balance: 12 coins") << false << balanceRequest;
        // The reply succeeds but lacks current_balance, so the coins message stays and only the
        // chip is left blank.
        QTest::newRow("coins: no balance in the reply")
            << true << std::optional<QString>("coins_4") << none << true << QByteArray(R"({"balance":3})") << active
            << success << PaymentResultScreen::kCoinsAddedMessage << QString() << false << balanceRequest;
        // The active subscription reply is on offer, yet the flag stays false and only the balance
        // is requested: the product is looked at before the tier.
        QTest::newRow("product and tier: the coin branch")
            << true << std::optional<QString>("coins_20") << std::optional<QString>("pro") << true << balance << active
            << success << PaymentResultScreen::kCoinsAddedMessage << QStringLiteral("Balance: 12 coins") << false
            << balanceRequest;
        // The empty reply becomes a 500, which changes the message as well as dropping the chip.
        QTest::newRow("coins: balance refused")
            << true << std::optional<QString>("coins_20") << none << true << QByteArray() << active << success
            << PaymentResultScreen::kUpdatedShortlyMessage << QString() << false << balanceRequest;
        QTest::newRow("neither") << true << none << none << true << balance << active << success
                                 << PaymentResultScreen::kCompletedMessage << QString() << false << noRequests;
        // Being signed out outranks having nothing to look up: the same arguments as the row above
        // give the sign-in message.
        QTest::newRow("neither, signed out") << true << none << none << false << balance << active << success
                                             << PaymentResultScreen::kSignInMessage << QString() << false << noRequests;
        QTest::newRow("plan active") << true << none << std::optional<QString>("pro") << true << balance << active
                                     << success << PaymentResultScreen::kSubscriptionActiveMessage << QString() << true
                                     << checkRequest;
        QTest::newRow("plan not active") << true << none << std::optional<QString>("basic") << true << balance
                                         << inactive << success << PaymentResultScreen::kSubscriptionActiveMessage
                                         << QString() << false << checkRequest;
    }

    // Continue leaves only the start route, whatever was below the result.
    void continueLeavesOnlyTheRoot()
    {
        ApiTestFixture f;
        RootNavigator root;
        // The stack becomes the start route, this label and the result, hence the depth of 3
        // below. The label in between shows that continue goes past the route directly underneath.
        root.navigator.push(new QLabel(QStringLiteral("shell")));
        auto* screen = new PaymentResultScreen(false);
        root.navigator.push(screen, { QStringLiteral("/payment-cancel"), {} });
        QVERIFY(paymentResultSettled(*screen));
        QCOMPARE(root.navigator.depth(), 3);
        screen->view()->continueButton()->click();
        QCOMPARE(root.navigator.depth(), 1);
        // Depth 1 alone would not tell which route was left.
        QCOMPARE(root.navigator.topRoute()->settings().name, QStringLiteral("/"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestPaymentResultScreen)
#include "tst_payment_result_screen.moc"
