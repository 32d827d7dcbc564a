#include "tools/fake-backend/stripe_area.h"

#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/wallet_area.h"

#include <QUrl>

FAKE_BACKEND_AREA(StripeArea);

using namespace FakeRoutes;

namespace {

QByteArray stripePage(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;background:#f6f9fc;color:#1a1f36;"
                          "display:flex;justify-content:center;padding-top:80px}"
                          "main{background:#fff;border-radius:12px;padding:32px 40px;min-width:320px;"
                          "box-shadow:0 4px 16px rgba(0,0,0,.08)}"
                          "a{display:inline-block;margin:16px 12px 0 0;padding:10px 22px;border-radius:6px;"
                          "text-decoration:none;background:#635bff;color:#fff}"
                          "a.secondary{background:#e3e8ee;color:#1a1f36}</style></head>"
                          "<body><main><h1>%1</h1>%2</main></body></html>")
        .arg(title.toHtmlEscaped(), body)
        .toUtf8();
}

bool isReturnAddress(const QString& address)
{
    const QUrl url(address);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

FakeResponse redirectTo(const QString& address)
{
    return FakeResponse::empty(302).withHeader("Location", QUrl(address).toEncoded());
}

} // namespace

const QList<StripeArea::Price>& StripeArea::prices()
{
    static const QList<Price> known = {
        { "price_dev_coins_4", "payment", "Starter: 4 coins", 4, "" },
        { "price_dev_coins_20", "payment", "Popular: 20 coins", 20, "" },
        { "price_dev_coins_50", "payment", "Best Value: 50 coins", 50, "" },
        { "price_dev_basic_monthly", "subscription", "Basic plan, monthly", 0, "talvio_basic_monthly" },
        { "price_dev_pro_monthly", "subscription", "Pro plan, monthly", 0, "talvio_pro_monthly" },
    };
    return known;
}

void StripeArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on(
        "POST", "/stripe/create-checkout-session", [this](const RecordedRequest& r) { return createCheckout(r); });
    server.on("POST", "/stripe/create-portal-session", [this](const RecordedRequest& r) { return createPortal(r); });
    server.on("GET", "/stripe/checkout/{id}", [this](const RecordedRequest& r) { return checkoutPage(r); });
    server.on("GET", "/stripe/checkout/{id}/pay", [this](const RecordedRequest& r) { return pay(r); });
    server.on("GET", "/stripe/checkout/{id}/cancel", [this](const RecordedRequest& r) { return cancel(r); });
    server.on("GET", "/stripe/portal/{id}", [this](const RecordedRequest& r) { return portalPage(r); });
    server.on("GET", "/stripe/portal/{id}/end-plan", [this](const RecordedRequest& r) { return endPlan(r); });
}

QString StripeArea::pageUrl(const QString& path) const
{
    return m_backend->baseUrl().toString() + path;
}

FakeResponse StripeArea::createCheckout(const RecordedRequest& request)
{
    const auto identity = caller(*m_backend, request);
    if (!identity)
        return unauthorized();
    const Json body = request.json();
    const QString priceId = text(body, "priceId");
    const auto price = std::find_if(
        prices().begin(), prices().end(), [&priceId](const Price& p) { return priceId == QLatin1String(p.priceId); });
    if (price == prices().end())
        return error(400, QStringLiteral("No such price: ") + priceId);
    if (text(body, "mode") != QLatin1String(price->mode))
        return error(
            400, QStringLiteral("mode must be ") + QLatin1String(price->mode) + QStringLiteral(" for this price"));
    const QString successUrl = text(body, "successUrl");
    const QString cancelUrl = text(body, "cancelUrl");
    if (!isReturnAddress(successUrl) || !isReturnAddress(cancelUrl))
        return error(400, QStringLiteral("successUrl and cancelUrl must be absolute addresses"));
    const QString id = newId("cs_dev_");
    m_checkouts[id] = { identity->userId, &*price, successUrl, cancelUrl };
    qInfo().noquote() << "[stripe] checkout" << id << "for" << price->name;
    return FakeResponse::json({ { "sessionId", id }, { "url", pageUrl(QStringLiteral("/stripe/checkout/") + id) } });
}

FakeResponse StripeArea::createPortal(const RecordedRequest& request)
{
    const auto identity = caller(*m_backend, request);
    if (!identity)
        return unauthorized();
    const QString returnUrl = text(request.json(), "returnUrl");
    if (!isReturnAddress(returnUrl))
        return error(400, QStringLiteral("returnUrl must be an absolute address"));
    const QString id = newId("bps_dev_");
    m_portals[id] = { identity->userId, returnUrl };
    return FakeResponse::json({ { "url", pageUrl(QStringLiteral("/stripe/portal/") + id) } });
}

FakeResponse StripeArea::checkoutPage(const RecordedRequest& request)
{
    const QString id = request.params.value(QStringLiteral("id"));
    const auto found = m_checkouts.find(id);
    if (found == m_checkouts.end())
        return FakeResponse::text(
            stripePage(QStringLiteral("Checkout not found"), {}), 404, "text/html; charset=utf-8");
    const Checkout& checkout = found->second;
    if (checkout.done) {
        return FakeResponse::text(
            stripePage(QStringLiteral("This checkout is complete"), {}), 200, "text/html; charset=utf-8");
    }
    const QString body = QStringLiteral("<p>%1</p><a href=\"/stripe/checkout/%2/pay\">Pay</a>"
                                        "<a class=\"secondary\" href=\"/stripe/checkout/%2/cancel\">Cancel</a>")
                             .arg(QString::fromUtf8(checkout.price->name).toHtmlEscaped(), id);
    return FakeResponse::text(stripePage(QStringLiteral("Talvio checkout"), body), 200, "text/html; charset=utf-8");
}

FakeResponse StripeArea::pay(const RecordedRequest& request)
{
    const auto found = m_checkouts.find(request.params.value(QStringLiteral("id")));
    if (found == m_checkouts.end())
        return error(404, QStringLiteral("No such checkout"));
    Checkout& checkout = found->second;
    // A page paid twice (a reload) charges once.
    if (!checkout.done) {
        checkout.done = true;
        WalletArea& wallet = m_backend->area<WalletArea>();
        if (QLatin1String(checkout.price->mode) == QLatin1String("payment"))
            wallet.credit(checkout.userId, checkout.price->coins);
        else
            wallet.setSubscription(checkout.userId, QString::fromLatin1(checkout.price->planType));
        qInfo().noquote() << "[stripe] paid" << checkout.price->name;
    }
    return redirectTo(checkout.successUrl);
}

FakeResponse StripeArea::cancel(const RecordedRequest& request)
{
    const auto found = m_checkouts.find(request.params.value(QStringLiteral("id")));
    if (found == m_checkouts.end())
        return error(404, QStringLiteral("No such checkout"));
    return redirectTo(found->second.cancelUrl);
}

FakeResponse StripeArea::portalPage(const RecordedRequest& request)
{
    const QString id = request.params.value(QStringLiteral("id"));
    const auto found = m_portals.find(id);
    if (found == m_portals.end())
        return FakeResponse::text(stripePage(QStringLiteral("Session not found"), {}), 404, "text/html; charset=utf-8");
    const QString plan = m_backend->area<WalletArea>().planType(found->second.userId);
    QString body;
    if (plan.isEmpty()) {
        body = QStringLiteral("<p>You have no plan.</p>");
    } else {
        body = QStringLiteral("<p>Current plan: %1</p><a href=\"/stripe/portal/%2/end-plan\">End plan</a>")
                   .arg(plan.toHtmlEscaped(), id);
    }
    body += QStringLiteral("<a class=\"secondary\" href=\"%1\">Return to Talvio</a>")
                .arg(QString::fromUtf8(QUrl(found->second.returnUrl).toEncoded()).toHtmlEscaped());
    return FakeResponse::text(stripePage(QStringLiteral("Billing"), body), 200, "text/html; charset=utf-8");
}

FakeResponse StripeArea::endPlan(const RecordedRequest& request)
{
    const auto found = m_portals.find(request.params.value(QStringLiteral("id")));
    if (found == m_portals.end())
        return error(404, QStringLiteral("No such session"));
    m_backend->area<WalletArea>().setSubscription(found->second.userId, QString());
    qInfo().noquote() << "[stripe] plan ended";
    return redirectTo(found->second.returnUrl);
}
