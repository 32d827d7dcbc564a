#pragma once

#include "app/models/coins_balance.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The actions that cost coins, in the backend's order. "CoverBoth" variants pay for both people
// of a call.
enum class CoinsAction {
    extend15Min,
    extend15MinCoverBoth,
    extendUnlimited,
    extendUnlimitedCoverBoth,
    sendFriendRequest,
    sendFriendRequestCoverBoth,
    bibleExtend30Min,
    partyExtend15Min,
    partyExtendUnlimited,
};

struct CoinsActionDetails {
    // The code the backend charges the action under.
    static QString productCode(CoinsAction action);
    // What the action costs, in coins.
    static double cost(CoinsAction action);
};

// The app's one coin wallet: the last known balance (paid and free coins) of the signed-in user,
// whether an action is affordable, spending through the backend and the refund when a partner
// left a paid call early. The backend holds the balance of record; the last one loaded is also
// cached, with its owner's user id, so something can be shown while the backend is out of reach.
// Never raises: failures leave a text in error() and a false result. Says changed() on every
// step screens may show.
class CoinsService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kCacheKey = "coins_balance_cache";

    static CoinsService& instance();

    const CoinsBalance& balance() const { return m_balance; }
    // The last failure of a wallet operation; empty when the last one passed.
    const QString& error() const { return m_error; }
    // Paid and free coins together.
    double coins() const { return m_balance.balance + m_balance.freeBalance; }

    // Fetches the balance and caches it. On failure the user's own cached balance, when there is
    // one, stands in.
    QCoro::Task<> loadBalance();
    bool canAfford(CoinsAction action) const;
    bool canAffordAmount(double amount) const;
    // Charges the action's cost; true when the backend took it. Too few coins sends nothing.
    QCoro::Task<bool> spend(CoinsAction action);
    // Charges amount under productCode (a share of a group extension); as spend.
    QCoro::Task<bool> spendAmount(QString productCode, double amount);
    // Asks the backend to give amount coins back for the call sessionId (its room id); true when
    // it did. A refused refund credits nothing here: the backend's balance shows on the next load.
    QCoro::Task<bool> requestGracePeriodRefund(std::optional<QString> sessionId, double amount);

signals:
    void changed();

private:
    CoinsService();

    struct SignedInUser {
        QString token;
        QString userId;
    };
    // The session's token and user id; none, with error "Not authenticated", without a token.
    QCoro::Task<std::optional<SignedInUser>> signedInUser();
    // Makes balance userId's current balance and caches it.
    void keep(const CoinsBalance& balance, const QString& userId);
    // The common path of spend and spendAmount.
    QCoro::Task<bool> redeem(QString productCode, double cost, std::optional<double> amount);
    // The balance a spend or refund reply names; none when it names none.
    static std::optional<CoinsBalance> balanceOfReply(const Json& reply);
    void setError(const QString& error);
    void writeCache(const QString& userId);
    // The cached balance of userId; none when the cache is absent, unreadable or someone else's.
    std::optional<CoinsBalance> cachedBalance(const QString& userId) const;
    // Forgets the balance of a user who has gone (signed out, or another user signed in).
    void reset();
    void onSessionChanged();

    CoinsBalance m_balance;
    QString m_error;
    // Whose balance m_balance is; empty before the first answer.
    QString m_owner;
};

// The wallet, under both of the names the app uses for it.
CoinsService& coinsService();
CoinsService& heartsService();
