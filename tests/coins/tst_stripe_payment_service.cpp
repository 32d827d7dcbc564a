/*
 * Checks how StripePaymentService turns a purchase into a checkout request and an opened page, and
 * then a whole purchase. The smaller tests script single replies on the fixture's server and
 * record launches in a fake launcher, so request bodies, refused replies and launch counts can be
 * compared exactly. The last test points the app at a running FakeBackend instead, follows the
 * checkout page's pay link as a browser would, and feeds the returned address to AppRoutes. There
 * the session, the coins service and the backend must all speak of the same account.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/payment_result_screen.h"
#include "app/features/coins/payment_result_view.h"
#include "app/main/app_routes.h"
#include "app/services/coins/coins_product.h"
#include "app/services/coins/coins_service.h"
#include "app/services/coins/stripe_payment_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/wallet_area.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kCheckoutPath = QStringLiteral("/stripe/create-checkout-session");

// Looks the id up in the real catalogue, so the tests use the same packs as the app. An id it
// doesn't hold yields a made-up pack instead of a failure, which is how a test gets an item
// without a price.
const CoinsProduct& coinPack(const QString& id)
{
    for (const CoinsProduct& product : CoinsProduct::catalogue()) {
        if (product.id == id)
            return product;
    }
    // Static because the function returns a reference, which would dangle if this were an ordinary
    // local.
    static const CoinsProduct unknown { id, QStringLiteral("Unknown"), 1, 0.5, std::nullopt, std::nullopt };
    return unknown;
}

// What a browser gets for an address, redirects not followed.
struct PageFetch {
    // Stays 0 when no HTTP answer came, since a missing status attribute converts to 0; a status
    // check then fails plainly.
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// Blocks until the reply is finished or the time is up. The reply is declared after its manager
// and so is destroyed first, which matters because the manager is its parent and would otherwise
// delete it too.
PageFetch fetchPage(const QUrl& url)
{
    QNetworkAccessManager browser;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(5000);
    std::unique_ptr<QNetworkReply> reply(browser.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The signal fires once, so waiting after it has fired would use up the full 5000 ms for
    // nothing.
    if (!reply->isFinished())
        finished.wait(5000);
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
        reply->rawHeader("Location") };
}

} // namespace

// Each test builds its own ApiTestFixture and installs its own launcher, so request and launch
// counts start afresh.
class TestStripePaymentService : public QObject {
    Q_OBJECT

private slots:
    void checkoutBodies()
    {
        QFETCH(QString, item);
        QFETCH(QString, body);
        ApiTestFixture f;
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        const QString page = QStringLiteral("https://checkout.example/c/pay/cs_1");
        f.server.on("POST", kCheckoutPath, FakeResponse::json({ { "url", page } }));
        StripePaymentService& service = StripePaymentService::instance();
        // The row's item picks the call: a coins_ prefix buys that pack, anything else the pro
        // subscription.
        const QString opened = item.startsWith(QLatin1String("coins_"))
            ? TaskTest::waitForTask(service.purchaseCoins(coinPack(item), QStringLiteral("tok")))
            : TaskTest::waitForTask(service.purchaseSubscription(SubscriptionTier::pro, QStringLiteral("tok")));
        QCOMPARE(opened, page);
        QCOMPARE(launcher->launched, QList<QUrl> { QUrl(page) });
        // The checkout is the one request.
        QCOMPARE(f.server.requestCount(), 1);
        const RecordedRequest sent = f.server.requestsTo(kCheckoutPath).first();
        // Comparing the dumped text pins the entire body, so an added or lost field fails as
        // surely as a wrong value.
        QCOMPARE(WireJson::dump(sent.json()), body);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
    }
    void checkoutBodies_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("body");
        // The product id travels twice: in the success address, where the result screen's route
        // picks it up, and in the metadata.
        QTest::newRow("coins_20")
            << "coins_20"
            << "{\"priceId\":\"price_dev_coins_20\",\"successUrl\":\"talvio://app.talvio.app/"
               "payment-success?product=coins_20\",\"cancelUrl\":\"talvio://app.talvio.app/"
               "payment-cancel\",\"mode\":\"payment\",\"metadata\":{\"product_id\":\"coins_20\"}}";
        // A subscription carries its tier in the success address, changes the mode and has no
        // metadata at all.
        QTest::newRow("pro") << "pro"
                             << "{\"priceId\":\"price_dev_pro_monthly\",\"successUrl\":\"talvio://app.talvio.app/"
                                "payment-success?tier=pro\",\"cancelUrl\":\"talvio://app.talvio.app/"
                                "payment-cancel\",\"mode\":\"subscription\"}";
    }

    void portalBody()
    {
        ApiTestFixture f;
        FakeUrlLauncher::install();
        f.server.on(
            "POST", "/stripe/create-portal-session", FakeResponse::json({ { "url", "https://billing.example/p/1" } }));
        QCOMPARE(TaskTest::waitForTask(StripePaymentService::instance().openBillingPortal(QStringLiteral("tok"))),
            QStringLiteral("https://billing.example/p/1"));
        // The portal returns to the bare app address, without the payment-success or
        // payment-cancel path of a checkout.
        QCOMPARE(WireJson::dump(f.server.requestsTo("/stripe/create-portal-session").first().json()),
            QStringLiteral("{\"returnUrl\":\"talvio://app.talvio.app\"}"));
    }

    // Nothing to buy: no request at all.
    void anItemWithoutAPriceSendsNothing()
    {
        ApiTestFixture f;
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        StripePaymentService& service = StripePaymentService::instance();
        QCOMPARE(TaskTest::waitForTask(service.purchaseCoins(coinPack("coins_999"), "tok")), QString());
        QCOMPARE(TaskTest::waitForTask(service.purchaseSubscription(SubscriptionTier::none, "tok")), QString());
        // Counted after both calls, so neither the unknown pack nor the none tier may have sent
        // anything.
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(launcher->launched.isEmpty());
    }

    // Only a page the browser can really show, over https, counts as opened.
    void aCheckoutThatOpensNoPageGivesNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, browserOpens);
        // Tells apart two failures that both give an empty string: 0 when the reply was rejected
        // before the launcher was tried, 1 when the launcher itself declined.
        QFETCH(int, launches);
        ApiTestFixture f;
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        launcher->opens = browserOpens;
        f.server.on("POST", kCheckoutPath, FakeResponse::reply(status, reply));
        QCOMPARE(TaskTest::waitForTask(StripePaymentService::instance().purchaseCoins(coinPack("coins_4"), "tok")),
            QString());
        QCOMPARE(launcher->launched.size(), launches);
    }
    void aCheckoutThatOpensNoPageGivesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<int>("launches");
        QTest::newRow("200 without url") << 200 << QByteArray(R"({"sessionId":"cs_1"})") << true << 0;
        QTest::newRow("url not text") << 200 << QByteArray(R"({"url":5})") << true << 0;
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"No such price"})") << true << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>") << true << 0;
        // A well-formed address is still turned down for its scheme, before any launch.
        QTest::newRow("http address") << 200 << QByteArray("{\"url\":\"http://checkout.example/c/1\"}") << true << 0;
        QTest::newRow("other scheme") << 200 << QByteArray("{\"url\":\"file:///etc/passwd\"}") << true << 0;
        // The one row with an acceptable https address; it fails only because the launcher reports
        // that it could not open it.
        QTest::newRow("browser cannot open")
            << 200 << QByteArray("{\"url\":\"https://checkout.example/c/1\"}") << false << 1;
    }

    // A coin pack bought on the stand-in checkout page: the balance grows by the pack, and the
    // route of its return shows the result screen with the new balance.
    void aPurchaseEndToEnd()
    {
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        // Sends the app's calls to the backend rather than to the fixture's server. The address is
        // read once the backend is listening.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        FakeUrlLauncher* launcher = FakeUrlLauncher::install();
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        // The id and the token below come from the same demo account; the id is used again at the
        // end to read that account's coins from the backend.
        const QString userId = backend.area<CognitoArea>().accountState(email)->userId;
        UserSession::instance().saveUserId(userId);
        TaskTest::waitForTask(UserSession::instance().saveToken(backend.area<CognitoArea>().signInIdToken(email)));
        TaskTest::waitForTask(coinsService().loadBalance());
        const double before = coinsService().coins();
        // Without this check a failed load could pass off a leftover value as the starting
        // balance.
        QCOMPARE(coinsService().error(), QString());

        const QString token = *UserSession::instance().heldToken();
        const QString page
            = TaskTest::waitForTask(StripePaymentService::instance().purchaseCoins(coinPack("coins_20"), token));
        QVERIFY(!page.isEmpty());
        QCOMPARE(launcher->launched, QList<QUrl> { QUrl(page) });

        const PageFetch checkout = fetchPage(QUrl(page));
        QCOMPARE(checkout.status, 200);
        QVERIFY(checkout.body.contains("20 coins"));
        // The capture runs from the opening quote to an address ending in /pay; excluding quotes
        // keeps the match inside one attribute.
        const QRegularExpression payLink(QStringLiteral("href=\"([^\"]+/pay)\""));
        QVERIFY(payLink.isValid());
        const QRegularExpressionMatch pay = payLink.match(QString::fromUtf8(checkout.body));
        QVERIFY(pay.hasMatch());
        // Resolving against the page lets the link be relative or absolute. Fetching it is what
        // pays.
        const PageFetch paid = fetchPage(QUrl(page).resolved(QUrl(pay.captured(1))));
        QCOMPARE(paid.status, 302);
        QCOMPARE(paid.location, QByteArray("talvio://app.talvio.app/payment-success?product=coins_20"));

        // The balance is loaded again so that the comparison sees the state after payment: a start
        // of 5 would have to give 25.
        TaskTest::waitForTask(coinsService().loadBalance());
        QCOMPARE(coinsService().coins(), before + 20);

        const QUrl back(QString::fromUtf8(paid.location));
        // Scheme and host are dropped, leaving /payment-success?product=coins_20 as the route
        // name. The unique_ptr owns the widget, and result below only points into it.
        std::unique_ptr<QWidget> screen(AppRoutes::generate({ back.path() + QLatin1Char('?') + back.query(), {} }));
        auto* result = qobject_cast<PaymentResultScreen*>(screen.get());
        // The cast gives null if the route built some other widget, so this has to come before the
        // first use of result.
        QVERIFY(result);
        QVERIFY(WidgetTest::waitFor([result] { return !result->isLoading(); }));
        QCOMPARE(result->view()->messageText(), PaymentResultScreen::kCoinsAddedMessage);
        // The expected chip is built from the backend's own record, not from coinsService, so it
        // shows that the screen got the new balance for itself.
        QCOMPARE(
            result->view()->chipText(), PaymentResultView::balanceText(backend.area<WalletArea>().paidCoins(userId)));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestStripePaymentService)
#include "tst_stripe_payment_service.moc"
