/*
 * Builds the fixed list of coin packs on the first call and shares it by reference; purchaseCoins
 * looks up the Stripe price by a pack's id.
 */
#include "app/services/coins/coins_product.h"

const QList<CoinsProduct>& CoinsProduct::catalogue()
{
    static const QList<CoinsProduct> packs = {
        { QStringLiteral("coins_4"), QStringLiteral("Starter"), 4, 0.99, std::nullopt, std::nullopt },
        { QStringLiteral("coins_20"), QStringLiteral("Popular"), 20, 4.99, QStringLiteral("Popular"), std::nullopt },
        { QStringLiteral("coins_50"), QStringLiteral("Best Value"), 50, 9.99, QStringLiteral("Best Value"), 25 },
    };
    return packs;
}
