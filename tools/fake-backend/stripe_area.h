#pragma once

#include "tools/fake-backend/fake_backend.h"

#include <QString>

#include <map>

// The payment provider's hosted pages, as the backend hands them out. A checkout session names a
// price id it knows (the development builds' coin packs and plans) and the addresses to return
// to; its page names the pack or plan with "Pay" and "Cancel", each of which sends the browser to
// the session's return address. Paying credits the pack's coins or starts the plan in the
// wallet. The billing portal's page shows the plan and can end it.
//
// POST /stripe/create-checkout-session, POST /stripe/create-portal-session, and the pages:
// GET /stripe/checkout/{id}, /stripe/checkout/{id}/pay, /stripe/checkout/{id}/cancel,
// GET /stripe/portal/{id}, /stripe/portal/{id}/end-plan.
class StripeArea : public FakeBackendArea {
public:
    struct Price {
        const char* priceId;
        const char* mode; // "payment" or "subscription"
        const char* name; // what the page shows
        double coins; // a pack's coins
        const char* planType; // a plan's name in the wallet
    };
    static const QList<Price>& prices();

    void install(FakeBackend& backend) override;

private:
    struct Checkout {
        QString userId;
        const Price* price = nullptr;
        QString successUrl;
        QString cancelUrl;
        bool done = false;
    };
    struct Portal {
        QString userId;
        QString returnUrl;
    };

    FakeResponse createCheckout(const RecordedRequest& request);
    FakeResponse createPortal(const RecordedRequest& request);
    FakeResponse checkoutPage(const RecordedRequest& request);
    FakeResponse pay(const RecordedRequest& request);
    FakeResponse cancel(const RecordedRequest& request);
    FakeResponse portalPage(const RecordedRequest& request);
    FakeResponse endPlan(const RecordedRequest& request);
    QString pageUrl(const QString& path) const;

    FakeBackend* m_backend = nullptr;
    std::map<QString, Checkout> m_checkouts;
    std::map<QString, Portal> m_portals;
};
