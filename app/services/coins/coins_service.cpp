/*
 * Keeps one in-memory coin balance for the signed-in user and mirrors it to preferences. Both ways
 * of spending meet in redeem, which checks the held balance, obtains the token and user id, calls
 * the backend and stores the balance it replies with, or reloads it when the reply names none.
 * Refunds take a similar path without the balance check. loadBalance falls back to the cached copy
 * when the backend call fails, and a session change that leaves no token clears memory and cache.
 * m_owner goes with m_balance, so a balance stays tied to its user.
 */
#include "app/services/coins/coins_service.h"

#include "app/core/session/user_session.h"
#include "app/services/api/credits/credits_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <QDebug>

namespace {

struct CoinsActionEntry {
    CoinsAction action;
    const char* productCode;
    double cost;
};

// Rows stand in the order of the CoinsAction enumerators, because coinsActionEntry uses the enum
// value as the index. A new action needs its row at the same position. sendFriendRequest, for
// example, has value 4 and so reads the fifth row, which costs 5 coins.
constexpr CoinsActionEntry kCoinsActions[] = {
    { CoinsAction::extend15Min, "video_extend_15min", 1 },
    { CoinsAction::extend15MinCoverBoth, "video_extend_15min_both", 2 },
    { CoinsAction::extendUnlimited, "video_extend_unlimited", 3 },
    { CoinsAction::extendUnlimitedCoverBoth, "video_extend_unlimited_both", 5 },
    { CoinsAction::sendFriendRequest, "video_friend_request", 5 },
    { CoinsAction::sendFriendRequestCoverBoth, "video_friend_request_both", 10 },
    { CoinsAction::bibleExtend30Min, "bible_extend_30min", 2 },
    { CoinsAction::partyExtend15Min, "party_extend_15min", 1 },
    { CoinsAction::partyExtendUnlimited, "party_extend_unlimited", 3 },
};

const CoinsActionEntry& coinsActionEntry(CoinsAction action)
{
    return kCoinsActions[static_cast<int>(action)];
}

const QString kNotAuthenticated = QStringLiteral("Not authenticated");
const QString kNotEnoughCoins = QStringLiteral("Not enough coins");
// The cache names whose balance it holds, beside the balance's own keys.
constexpr auto kCacheOwnerKey = "user_id";

void coinsServiceLog(const QString& line)
{
    qDebug().noquote() << QStringLiteral("💰 [CoinsService] ") + line;
}

bool coinsHasToken(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

} // namespace

QString CoinsActionDetails::productCode(CoinsAction action)
{
    return QString::fromLatin1(coinsActionEntry(action).productCode);
}

double CoinsActionDetails::cost(CoinsAction action)
{
    return coinsActionEntry(action).cost;
}

CoinsService& CoinsService::instance()
{
    static auto* service = new CoinsService;
    return *service;
}

CoinsService& coinsService()
{
    return CoinsService::instance();
}

CoinsService& heartsService()
{
    return coinsService();
}

CoinsService::CoinsService()
{
    connect(&UserSession::instance(), &UserSession::changed, this, &CoinsService::onSessionChanged);
}

void CoinsService::onSessionChanged()
{
    // Signed out: the balance and its cache go with the user.
    if (coinsHasToken(UserSession::instance().heldToken()))
        return;
    // Removed before the early return below, so a cache left by an earlier run goes even when
    // nothing is held in memory.
    Preferences::instance().remove(QString::fromLatin1(kCacheKey));
    if (m_owner.isEmpty() && m_balance == CoinsBalance {} && m_error.isEmpty())
        return;
    coinsServiceLog(QStringLiteral("Signed out: balance cleared"));
    reset();
    m_error.clear();
    emit changed();
}

// Emits nothing; both callers send changed() themselves once they are done.
void CoinsService::reset()
{
    m_balance = CoinsBalance {};
    m_owner.clear();
}

void CoinsService::setError(const QString& error)
{
    m_error = error;
    emit changed();
}

bool CoinsService::canAfford(CoinsAction action) const
{
    return canAffordAmount(CoinsActionDetails::cost(action));
}

// Judges by the balance held here, not a fresh one, and an exact match is enough: 5 coins cover a
// cost of 5.
bool CoinsService::canAffordAmount(double amount) const
{
    return amount <= coins();
}

void CoinsService::writeCache(const QString& userId)
{
    // The owner goes into the same record as the balance, so one write stores both and they cannot
    // disagree.
    Json record = m_balance.toJson();
    record[kCacheOwnerKey] = userId;
    Preferences::instance().setString(QString::fromLatin1(kCacheKey), WireJson::dump(record));
}

// Failures become an empty result because loadBalance calls this from its own catch block, where a
// new exception would escape to the caller.
std::optional<CoinsBalance> CoinsService::cachedBalance(const QString& userId) const
{
    try {
        const std::optional<QString> text = Preferences::instance().getString(QString::fromLatin1(kCacheKey));
        if (!text)
            return std::nullopt;
        const Json record = WireJson::parse(*text);
        if (!record.is_object())
            return std::nullopt;
        // A balance cached for someone else is never shown as this user's.
        if (userId.isEmpty() || JsonReader(record).optString(kCacheOwnerKey) != userId)
            return std::nullopt;
        return CoinsBalance::fromJson(record);
    } catch (...) {
        coinsServiceLog(QStringLiteral("Error loading cached balance: ") + exceptionText(std::current_exception()));
        return std::nullopt;
    }
}

QCoro::Task<> CoinsService::loadBalance()
{
    coinsServiceLog(QStringLiteral("loadBalance() called"));
    setError({});
    // Declared outside the try so the catch block can look up this user's cache. It stays empty
    // when the token or user id could not be read, and cachedBalance then gives none.
    QString userId;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!coinsHasToken(token)) {
            coinsServiceLog(QStringLiteral("No session token"));
            m_error = kNotAuthenticated;
        } else {
            const std::optional<QString> id = co_await UserSession::instance().userId();
            userId = id.value_or(QString());
            // Another user's balance is never shown while this one's loads.
            if (userId != m_owner)
                reset();
            const Json reply = co_await CreditsService::getBalance(*token);
            keep(CoinsBalance::fromJson(reply), userId);
            coinsServiceLog(QStringLiteral("Balance loaded: %1 coins").arg(coins()));
        }
    } catch (...) {
        m_error = exceptionText(std::current_exception());
        coinsServiceLog(QStringLiteral("Error loading balance: ") + m_error);
        if (const std::optional<CoinsBalance> cached = cachedBalance(userId)) {
            m_balance = *cached;
            m_owner = userId;
            coinsServiceLog(QStringLiteral("Using cached balance: %1 coins").arg(coins()));
        }
    }
    emit changed();
}

QCoro::Task<std::optional<CoinsService::SignedInUser>> CoinsService::signedInUser()
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!coinsHasToken(token)) {
        setError(kNotAuthenticated);
        co_return std::nullopt;
    }
    // A missing id becomes an empty string. The balance can still be used, but its cached copy is
    // not read back, since cachedBalance rejects an empty id.
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    co_return SignedInUser { *token, userId.value_or(QString()) };
}

void CoinsService::keep(const CoinsBalance& balance, const QString& userId)
{
    m_balance = balance;
    m_owner = userId;
    writeCache(userId);
}

// A reply without current_balance gives none, and the callers differ from there: redeem reloads,
// the refund adds the amount to the held balance. A current_balance that is not a number counts as
// 0.
std::optional<CoinsBalance> CoinsService::balanceOfReply(const Json& reply)
{
    const auto value = reply.find("current_balance");
    if (value == reply.end())
        return std::nullopt;
    const double amount = value->is_number() ? value->get<double>() : 0.0;
    return CoinsBalance { amount, 0.0, IsoDateTime::now(), std::nullopt };
}

QCoro::Task<bool> CoinsService::spend(CoinsAction action)
{
    coinsServiceLog(QStringLiteral("spend(") + CoinsActionDetails::productCode(action) + QStringLiteral(") called"));
    // The table's cost serves the local check, and no amount goes with the request.
    // bibleExtend30Min checks for 2 coins and sends bible_extend_30min without an amount.
    return redeem(CoinsActionDetails::productCode(action), CoinsActionDetails::cost(action), std::nullopt);
}

QCoro::Task<bool> CoinsService::spendAmount(QString productCode, double amount)
{
    coinsServiceLog(QStringLiteral("spendAmount(%1, %2) called").arg(productCode).arg(amount));
    return redeem(std::move(productCode), amount, amount);
}

// productCode is taken by value because the coroutine still needs it after suspending, when the
// caller's string may be gone.
QCoro::Task<bool> CoinsService::redeem(QString productCode, double cost, std::optional<double> amount)
{
    if (!canAffordAmount(cost)) {
        coinsServiceLog(QStringLiteral("Not enough coins: %1 needed, %2 held").arg(cost).arg(coins()));
        setError(kNotEnoughCoins);
        co_return false;
    }
    setError({});
    try {
        const std::optional<SignedInUser> user = co_await signedInUser();
        if (!user)
            co_return false;
        const Json reply = co_await CreditsService::redeem(productCode, user->token, amount);
        // The backend has answered the spend by now, so the result is true even if the reload
        // fails; loadBalance handles its own errors.
        if (const std::optional<CoinsBalance> replied = balanceOfReply(reply))
            keep(*replied, user->userId);
        else
            co_await loadBalance();
        coinsServiceLog(QStringLiteral("Spent %1 coins, balance now %2").arg(cost).arg(coins()));
        emit changed();
        co_return true;
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        coinsServiceLog(QStringLiteral("Error spending coins: ") + error);
        setError(error);
        co_return false;
    }
}

QCoro::Task<bool> CoinsService::requestGracePeriodRefund(std::optional<QString> sessionId, double amount)
{
    coinsServiceLog(QStringLiteral("requestGracePeriodRefund(%1) called").arg(amount));
    setError({});
    try {
        const std::optional<SignedInUser> user = co_await signedInUser();
        if (!user)
            co_return false;
        const Json reply = co_await CreditsService::refundGracePeriod(sessionId, user->token, amount);
        // The local sum is used only when the reply names no balance; a named balance replaces the
        // held one whole.
        keep(balanceOfReply(reply).value_or(m_balance.add(amount)), user->userId);
        coinsServiceLog(QStringLiteral("💰 Grace period refund successful: %1 coins").arg(amount));
        emit changed();
        co_return true;
    } catch (...) {
        // Nothing is credited here: a refund the backend did not make would show coins the user
        // cannot spend. The next load shows what the backend holds.
        const QString error = exceptionText(std::current_exception());
        coinsServiceLog(QStringLiteral("Error requesting grace period refund: ") + error);
        setError(error);
        co_return false;
    }
}
