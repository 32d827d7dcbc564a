/*
 * Serves the fake backend's coin balance, redeem, refund, promo code and subscription routes from
 * wallets kept in memory, one per user id. Each handler first calls walletOf, which ties the
 * request to a user and yields that user's wallet, or nullptr that becomes an unauthorized reply.
 * The balance and redeem handlers then pass the request's local_date to startDay, so the free
 * coins are current before they are reported or spent. Changes to paid coins go together with a
 * change to the earned or spent total, which keeps earned less spent equal to paid. Other code can
 * read or change the same wallets through the public methods, without a request.
 */
#include "tools/fake-backend/wallet_area.h"

#include "tools/fake-backend/fake_routes.h"

#include "app/utils/iso_date_time.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <optional>

FAKE_BACKEND_AREA(WalletArea);

using namespace FakeRoutes;

namespace {

// Used just for the reset time reported to the client; which wallet day it is comes from the
// client's own local_date.
constexpr int kWalletDayStartHour = 6;
constexpr int kSubscriptionDays = 30;

// The prices of the app's coin actions.
const std::map<QString, double>& productPrices()
{
    // Consulted by redeem when the request carries no positive amount of its own.
    static const std::map<QString, double> prices = {
        { QStringLiteral("video_extend_15min"), 1 },
        { QStringLiteral("video_extend_15min_both"), 2 },
        { QStringLiteral("video_extend_unlimited"), 3 },
        { QStringLiteral("video_extend_unlimited_both"), 5 },
        { QStringLiteral("video_friend_request"), 5 },
        { QStringLiteral("video_friend_request_both"), 10 },
        { QStringLiteral("bible_extend_30min"), 2 },
        { QStringLiteral("party_extend_15min"), 1 },
        { QStringLiteral("party_extend_unlimited"), 3 },
        { QStringLiteral("premium_7d"), 100 },
        { QStringLiteral("premium_30d"), 350 },
        { QStringLiteral("voice_7d"), 200 },
    };
    return prices;
}

// The days of premium or voice mode a product grants, and which.
struct TimeGrant {
    int days;
    bool voice;
};

// A product without a grant gives nullopt, and redeem then takes the coins without moving any
// date.
std::optional<TimeGrant> timeGrant(const QString& product)
{
    if (product == QLatin1String("premium_7d"))
        return TimeGrant { 7, false };
    if (product == QLatin1String("premium_30d"))
        return TimeGrant { 30, false };
    if (product == QLatin1String("voice_7d"))
        return TimeGrant { 7, true };
    return std::nullopt;
}

// until moved on by days, from now when it has passed or is empty.
QString extendedBy(const QString& until, int days)
{
    const qint64 nowMs = IsoDateTime::now().millisecondsSinceEpoch();
    const std::optional<IsoDateTime> current = IsoDateTime::parse(until);
    // Taking the later of the two moments adds bought days to time still left: with 3 days
    // remaining, a 7-day product ends 10 days from now, while a lapsed or unparsable date gives 7
    // days from now.
    const qint64 startMs = current ? std::max(current->millisecondsSinceEpoch(), nowMs) : nowMs;
    // The LL makes the product 64-bit: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
    // The last factor of 1000 turns milliseconds into the microseconds the factory takes.
    return IsoDateTime::fromMicrosecondsSinceEpoch((startMs + days * 24LL * 3600 * 1000) * 1000).toString();
}

const QStringList& planFeatures(const QString& planType)
{
    static const QStringList basic
        = { QStringLiteral("free_extension_per_call"), QStringLiteral("friend_requests_10") };
    static const QStringList pro = { QStringLiteral("unlimited_extensions"),
        QStringLiteral("unlimited_friend_requests"), QStringLiteral("premium_matching") };
    // The match is case-sensitive, and any plan name without "basic" in it gets the pro list.
    return planType.contains(QLatin1String("basic")) ? basic : pro;
}

} // namespace

const QList<WalletArea::PromoCode>& WalletArea::promoCodes()
{
    // Codes must be written in upper case here, because redeemPromo upper-cases the input before
    // comparing.
    static const QList<PromoCode> codes = { { "WELCOME50", 50, false }, { "TALVIO100", 100, false },
        { "FRIENDS25", 25, false }, { "SPRING2023", 30, true } };
    return codes;
}

// The handlers capture this and reach the backend through m_backend, so both the area and the
// backend must outlive any request the server dispatches.
void WalletArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("GET", "/credits/balance", [this](const RecordedRequest& r) { return balance(r); });
    server.on("POST", "/credits/redeem", [this](const RecordedRequest& r) { return redeem(r); });
    server.on("POST", "/credits/refund", [this](const RecordedRequest& r) { return refund(r); });
    server.on("POST", "/promo/redeem", [this](const RecordedRequest& r) { return redeemPromo(r); });
    server.on("GET", "/checkSubscription", [this](const RecordedRequest& r) { return checkSubscription(r); });
}

double WalletArea::paidCoins(const QString& userId)
{
    // operator[] creates the wallet on first access, so a user not seen before reads as having the
    // starting coins. This is also why the method can't be const.
    return m_wallets[userId].paid;
}

double WalletArea::freeCoins(const QString& userId)
{
    // The value is as of the last startDay; it stays 0 until a request has named a wallet day for
    // this user.
    return m_wallets[userId].free;
}

void WalletArea::credit(const QString& userId, double coins)
{
    // Raising paid and earned by the same amount keeps earned less spent equal to paid.
    Wallet& wallet = m_wallets[userId];
    wallet.paid += coins;
    wallet.earned += coins;
    touch(wallet);
}

void WalletArea::setSubscription(const QString& userId, const QString& planType)
{
    Wallet& wallet = m_wallets[userId];
    wallet.planType = planType;
    // The term is 30 days from this call whatever the plan's name says, and calling again restarts
    // it rather than extending it.
    wallet.expirationDate = planType.isEmpty()
        ? QString()
        : IsoDateTime::fromMicrosecondsSinceEpoch(
            (IsoDateTime::now().millisecondsSinceEpoch() + kSubscriptionDays * 24LL * 3600 * 1000) * 1000)
              .toString();
}

QString WalletArea::planType(const QString& userId) const
{
    // Uses find instead of operator[] so that asking about an unknown user doesn't create a
    // wallet.
    const auto wallet = m_wallets.find(userId);
    return wallet == m_wallets.end() ? QString() : wallet->second.planType;
}

WalletArea::Wallet* WalletArea::walletOf(const RecordedRequest& request, QString* userId)
{
    const auto identity = caller(*m_backend, request);
    if (!identity)
        return nullptr;
    if (userId)
        *userId = identity->userId;
    // The wallet is created on a user's first request. References into a std::map stay valid when
    // other users are added, so the returned pointer can be used throughout the handler.
    Wallet& wallet = m_wallets[identity->userId];
    bool ok = false;
    const int offset = request.header("X-Timezone-Offset-Minutes").toInt(&ok);
    // A missing or non-numeric header keeps the offset from an earlier request, or the initial 0.
    if (ok)
        wallet.offsetMinutes = offset;
    return &wallet;
}

bool WalletArea::startDay(Wallet& wallet, const QString& day)
{
    // Rejecting a bad day before storing it means freeDay is either empty or a date that
    // balanceJson can parse.
    if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        return false;
    if (wallet.freeDay != day) {
        wallet.freeDay = day;
        // The coins are set, not added, so unspent ones don't pile up: 1 left from the previous
        // day becomes 3, not 4. Repeating the same day changes nothing.
        wallet.free = kDailyFreeCoins;
        touch(wallet);
    }
    return true;
}

void WalletArea::touch(Wallet& wallet)
{
    wallet.lastUpdated = IsoDateTime::now().toUtc().toString();
}

Json WalletArea::balanceJson(const Wallet& wallet) const
{
    // The free coins reset when the next wallet day starts, at 06:00 in the user's zone.
    const QDate next = QDate::fromString(wallet.freeDay, QStringLiteral("yyyy-MM-dd")).addDays(1);
    // QTimeZone takes the offset in seconds, hence the factor of 60. With freeDay on the 10th and
    // an offset of 120, the reset is the 11th at 06:00 in UTC+2, which is 04:00 UTC.
    const QDateTime reset(next, QTime(kWalletDayStartHour, 0), QTimeZone(wallet.offsetMinutes * 60));
    return Json { { "current_balance", wallet.paid }, { "free_balance", wallet.free },
        { "daily_free_remaining", wallet.free }, { "total_credits_earned", wallet.earned },
        { "credits_spent", wallet.spent },
        { "last_updated", wallet.lastUpdated.isEmpty() ? Json(nullptr) : Json(wallet.lastUpdated) },
        { "free_balance_reset_date",
            next.isValid() ? Json(IsoDateTime::fromDateTime(reset).toString()) : Json(nullptr) } };
}

FakeResponse WalletArea::balance(const RecordedRequest& request)
{
    Wallet* wallet = walletOf(request);
    if (!wallet)
        return unauthorized();
    if (!startDay(*wallet, request.queryValue(QStringLiteral("local_date"))))
        return error(400, QStringLiteral("local_date (yyyy-MM-dd) is required"));
    return FakeResponse::json(balanceJson(*wallet));
}

FakeResponse WalletArea::redeem(const RecordedRequest& request)
{
    Wallet* wallet = walletOf(request);
    if (!wallet)
        return unauthorized();
    const Json body = request.json();
    if (!startDay(*wallet, text(body, "local_date")))
        return error(400, QStringLiteral("local_date (yyyy-MM-dd) is required"));
    const QString product = text(body, "product_code");
    double price = 0;
    // A positive amount in the body takes precedence over the price table, and the product then
    // needn't be in it. A zero, negative, absent or non-numeric amount falls back to the table.
    if (const Json amount = WireJson::valueOr(body, "amount", nullptr); amount.is_number() && amount.get<double>() > 0)
        price = amount.get<double>();
    else if (const auto known = productPrices().find(product); known != productPrices().end())
        price = known->second;
    else
        return error(400, QStringLiteral("unknown_product"));
    // Checked against both kinds of coins before anything is deducted, so a refused purchase
    // leaves the balances as they were and neither can go below zero.
    if (wallet->paid + wallet->free < price) {
        return FakeResponse::json({ { "error", "insufficient_credits" }, { "message", "Not enough coins" },
                                      { "current_balance", wallet->paid + wallet->free }, { "required", price } },
            402);
    }
    // With 3 free and 20 paid coins, a price of 5 takes all 3 free ones and 2 paid ones, leaving 0
    // and 18. Only those 2 count as spent, so 20 earned less 2 spent still matches the 18 paid,
    // although the reply's "spent" is the full 5.
    const double fromFree = std::min(wallet->free, price);
    wallet->free -= fromFree;
    wallet->paid -= price - fromFree;
    wallet->spent += price - fromFree;
    Json reply = { { "success", true }, { "product_code", product }, { "spent", price },
        { "current_balance", wallet->paid + wallet->free }, { "paid_balance", wallet->paid },
        { "free_balance", wallet->free } };
    if (const auto grant = timeGrant(product)) {
        // A reference, so the assignment below updates the wallet itself; voice and premium time
        // run separately.
        QString& until = grant->voice ? wallet->voiceUntil : wallet->premiumUntil;
        until = extendedBy(until, grant->days);
        reply[grant->voice ? "voice_until" : "premium_until"] = until;
    }
    touch(*wallet);
    qInfo().noquote() << "[wallet] redeemed" << product << "for" << price << "coins";
    return FakeResponse::json(reply);
}

FakeResponse WalletArea::refund(const RecordedRequest& request)
{
    Wallet* wallet = walletOf(request);
    if (!wallet)
        return unauthorized();
    const Json body = request.json();
    const Json amount = WireJson::valueOr(body, "amount", nullptr);
    if (!amount.is_number() || amount.get<double>() <= 0)
        return error(400, QStringLiteral("A positive amount is required"));
    // Refunded coins come back as paid ones, whichever kind was used for the purchase. The spent
    // total stays and earned rises instead: after spending 2 of 20 paid coins, a refund of 2 gives
    // 22 earned, 2 spent and 20 paid.
    wallet->paid += amount.get<double>();
    wallet->earned += amount.get<double>();
    touch(*wallet);
    return FakeResponse::json({ { "success", true }, { "refunded", amount }, { "reason", text(body, "reason") },
        { "current_balance", wallet->paid + wallet->free }, { "paid_balance", wallet->paid },
        { "free_balance", wallet->free } });
}

FakeResponse WalletArea::redeemPromo(const RecordedRequest& request)
{
    Wallet* wallet = walletOf(request);
    if (!wallet)
        return unauthorized();
    // Trimming and upper-casing let " welcome50 " match WELCOME50, and also make the used-code
    // check below independent of how the user typed it.
    const QString code = text(request.json(), "code").trimmed().toUpper();
    if (code.isEmpty())
        return error(400, QStringLiteral("Promo code is required"));
    const auto& codes = promoCodes();
    const auto promo = std::find_if(
        codes.begin(), codes.end(), [&code](const PromoCode& p) { return code == QLatin1String(p.code); });
    if (promo == codes.end())
        return error(404, QStringLiteral("Promo code not found"));
    if (promo->expired)
        return error(410, QStringLiteral("This promo code has expired"));
    if (wallet->usedPromoCodes.contains(code))
        return error(409, QStringLiteral("You have already used this code"));
    // Recorded only after every check has passed, so a failed attempt doesn't use up the code.
    wallet->usedPromoCodes.insert(code);
    wallet->paid += promo->coins;
    wallet->earned += promo->coins;
    touch(*wallet);
    // new_balance adds in the free coins as the last startDay left them, since this route names no
    // wallet day.
    return FakeResponse::json(
        { { "success", true }, { "message", QStringLiteral("%1 coins added to your wallet!").arg(promo->coins) },
            { "coins_awarded", promo->coins }, { "new_balance", wallet->paid + wallet->free } });
}

FakeResponse WalletArea::checkSubscription(const RecordedRequest& request)
{
    QString userId;
    Wallet* wallet = walletOf(request, &userId);
    if (!wallet)
        return unauthorized();
    // The user_id in the query must match the token's user, so one user can't read another's plan.
    if (request.queryValue(QStringLiteral("user_id")) != userId)
        return error(403, QStringLiteral("You can only check your own subscription"));
    // An empty planType is what marks the absence of a subscription, both for a new wallet and
    // after setSubscription ends one.
    if (wallet->planType.isEmpty()) {
        return FakeResponse::json(
            { { "active", false }, { "message", "No active subscription" }, { "plan_type", nullptr },
                { "expiration_date", nullptr }, { "features", Json::array() }, { "auto_renew", false } });
    }
    return FakeResponse::json({ { "active", true }, { "message", "Subscription active" },
        { "plan_type", wallet->planType }, { "expiration_date", wallet->expirationDate },
        { "features", planFeatures(wallet->planType) }, { "auto_renew", true } });
}
