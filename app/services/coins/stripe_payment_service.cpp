/*
 * Sells coin packs and plans, and opens the billing portal, by asking the backend for a hosted
 * page and handing its address to the browser. The three public operations build the request body
 * and the log texts; createAndOpen then posts the body, checks the reply and the address, and
 * launches the page. Failures are logged and come back as an empty string. A returned address
 * means the browser opened the page, not that anything was paid.
 */
#include "app/services/coins/stripe_payment_service.h"

#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/services/coins/coins_product.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

namespace {

void stripePaymentLog(const QString& line)
{
    qDebug().noquote() << line;
}

// The query is appended as given, without encoding, so callers pass plain key and value text:
// product=coins_20 ends the address with /payment-success?product=coins_20.
QString paymentSuccessUrl(const QString& query)
{
    return EnvConfig::webAppBaseUrl() + QStringLiteral("/payment-success?") + query;
}

QString paymentCancelUrl()
{
    return EnvConfig::webAppBaseUrl() + QStringLiteral("/payment-cancel");
}

} // namespace

StripePaymentService& StripePaymentService::instance()
{
    static auto* service = new StripePaymentService;
    return *service;
}

// The name is also the key purchaseSubscription looks the price up by, so changing a text here
// changes that lookup too.
QString StripePaymentService::tierName(SubscriptionTier tier)
{
    switch (tier) {
    case SubscriptionTier::basic:
        return QStringLiteral("basic");
    case SubscriptionTier::pro:
        return QStringLiteral("pro");
    case SubscriptionTier::none:
        break;
    }
    return QStringLiteral("none");
}

bool StripePaymentService::isOpenablePage(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // The host must be a numeric IP: QHostAddress does no name lookup, so localhost gives a null
    // address and is refused.
    return EnvConfig::isDevelopment() && url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

// product is a reference held by a coroutine, so it is read only before the first co_await, while
// the caller's object is sure to exist.
QCoro::Task<QString> StripePaymentService::purchaseCoins(const CoinsProduct& product, QString token)
{
    const QString priceId = EnvConfig::stripePriceId(product.id);
    if (priceId.isEmpty()) {
        stripePaymentLog(QStringLiteral("StripePaymentService: No Stripe price ID configured for ") + product.id);
        co_return QString();
    }
    const Json body = {
        { "priceId", priceId },
        { "successUrl", paymentSuccessUrl(QStringLiteral("product=") + product.id) },
        { "cancelUrl", paymentCancelUrl() },
        { "mode", "payment" },
        { "metadata", { { "product_id", product.id } } },
    };
    const QString url
        = co_await createAndOpen(QStringLiteral("/stripe/create-checkout-session"), std::move(token), body,
            { QStringLiteral("StripePaymentService: Checkout failed: "),
                QStringLiteral("StripePaymentService: Error creating checkout: ") });
    co_return url;
}

QCoro::Task<QString> StripePaymentService::purchaseSubscription(SubscriptionTier tier, QString token)
{
    const QString name = tierName(tier);
    // The none tier skips the lookup and takes the same way out as a tier without a price.
    const QString priceId = tier == SubscriptionTier::none ? QString() : EnvConfig::stripePriceId(name);
    if (priceId.isEmpty()) {
        stripePaymentLog(QStringLiteral("StripePaymentService: No Stripe price ID configured for ") + name);
        co_return QString();
    }
    const Json body = {
        { "priceId", priceId },
        { "successUrl", paymentSuccessUrl(QStringLiteral("tier=") + name) },
        { "cancelUrl", paymentCancelUrl() },
        { "mode", "subscription" },
    };
    const QString url
        = co_await createAndOpen(QStringLiteral("/stripe/create-checkout-session"), std::move(token), body,
            { QStringLiteral("StripePaymentService: Subscription checkout failed: "),
                QStringLiteral("StripePaymentService: Error creating subscription checkout: ") });
    co_return url;
}

QCoro::Task<QString> StripePaymentService::openBillingPortal(QString token)
{
    const Json body = { { "returnUrl", EnvConfig::webAppBaseUrl() } };
    const QString url = co_await createAndOpen(QStringLiteral("/stripe/create-portal-session"), std::move(token), body,
        { QStringLiteral("StripePaymentService: Portal session failed: "),
            QStringLiteral("StripePaymentService: Error creating portal session: ") });
    co_return url;
}

QCoro::Task<QString> StripePaymentService::createAndOpen(QString path, QString token, Json body, Logs logs)
{
    try {
        // Named locals live in the coroutine frame, so they last until the request is answered,
        // even if makePostRequest takes them by reference.
        const std::optional<QString> authToken = token;
        const std::optional<Json> sent = body;
        const HttpResponse response = co_await makePostRequest(path, authToken, sent);
        // The body is parsed only on status 200. An error page that is not JSON thus reaches the
        // log below with its status instead of failing in the parser.
        const Json reply = response.statusCode == 200 ? parseJsonResponse(response.bodyText()) : Json::object();
        const auto url = reply.find("url");
        if (response.statusCode != 200 || url == reply.end() || !url->is_string()) {
            stripePaymentLog(logs.failed + QString::number(response.statusCode) + QLatin1Char(' ')
                + LogRedaction::body(response.bodyText()));
            co_return QString();
        }
        const QString address = url->get<QString>();
        const QUrl page(address);
        // The address goes straight to the browser: only a page over https is opened.
        if (!isOpenablePage(page)) {
            stripePaymentLog(logs.failed + QStringLiteral("the page's address is not https"));
            co_return QString();
        }
        UrlLauncher& launcher = PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("launchUrl"));
        const bool opened = co_await launcher.launch(page);
        if (!opened) {
            stripePaymentLog(logs.failed + QStringLiteral("the browser did not open the page"));
            co_return QString();
        }
        // Cannot be empty here, because isOpenablePage demands a host, so callers can tell success
        // from failure by emptiness.
        co_return address;
    } catch (...) {
        stripePaymentLog(logs.error + exceptionText(std::current_exception()));
        co_return QString();
    }
}
