#pragma once

#include "app/api/api_base_service.h"
#include "app/models/subscription_tier.h"

#include <QCoro/QCoroTask>

struct CoinsProduct;
class QUrl;

// Coin packs and plans are paid on the payment provider's hosted pages: the backend creates a
// checkout (or billing-portal) session and the page opens in the browser. The app never sees card
// data. Every operation gives the page's address, or an empty text when no page was opened (no
// price for the item, the backend refused, an address that is not https, or the browser would
// not open it); none raises.
class StripePaymentService : public ApiBaseService {
public:
    static StripePaymentService& instance();
    // Coins and plans are always bought through checkout pages.
    static bool isStripePayment() { return true; }

    QCoro::Task<QString> purchaseCoins(const CoinsProduct& product, QString token);
    QCoro::Task<QString> purchaseSubscription(SubscriptionTier tier, QString token);
    QCoro::Task<QString> openBillingPortal(QString token);

    // The tier's name as the return address and analytics write it ("none", "basic", "pro").
    static QString tierName(SubscriptionTier tier);
    // Whether a page address from the backend may be opened: https, or in development builds
    // the loopback fake backend.
    static bool isOpenablePage(const QUrl& url);

private:
    StripePaymentService() = default;

    struct Logs {
        QString failed;
        QString error;
    };
    // Posts body to path and opens the reply's "url"; the address, or empty.
    static QCoro::Task<QString> createAndOpen(QString path, QString token, Json body, Logs logs);
};
