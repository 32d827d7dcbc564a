#pragma once

#include "tools/fake-backend/fake_backend.h"

#include "app/utils/wire_json.h"

#include <QSet>
#include <QString>

#include <map>

// Each user's coin wallet and subscription. Paid coins start at kStartingCoins; free coins are
// topped up to kDailyFreeCoins whenever the app names a new wallet day ("local_date"). Spending
// takes free coins first. Promo codes add paid coins once per user; one code has expired. Coins
// also buy days of premium ("premium_7d", "premium_30d") or voice mode ("voice_7d"); the balance
// counts the paid coins earned (the starting coins, purchases, codes, refunds) and spent, so that
// earned less spent is the paid balance it reports.
//
// GET /credits/balance, POST /credits/redeem, POST /credits/refund, POST /promo/redeem,
// GET /checkSubscription.
class WalletArea : public FakeBackendArea {
public:
    static constexpr double kStartingCoins = 20;
    static constexpr double kDailyFreeCoins = 3;

    struct PromoCode {
        const char* code;
        double coins;
        bool expired;
    };
    // WELCOME50, TALVIO100 and FRIENDS25 work; SPRING2023 has expired.
    static const QList<PromoCode>& promoCodes();

    void install(FakeBackend& backend) override;

    double paidCoins(const QString& userId);
    double freeCoins(const QString& userId);
    // Adds paid coins (invites, purchases).
    void credit(const QString& userId, double coins);
    // An active subscription of planType ("talvio_basic_monthly", ...); empty ends it.
    void setSubscription(const QString& userId, const QString& planType);
    // The user's plan; empty without a subscription.
    QString planType(const QString& userId) const;

private:
    struct Wallet {
        double paid = kStartingCoins;
        double free = 0;
        QString freeDay; // the wallet day the free coins belong to
        int offsetMinutes = 0; // the user's UTC offset, from the last request
        QString lastUpdated;
        QSet<QString> usedPromoCodes;
        QString planType;
        QString expirationDate;
        double earned = kStartingCoins; // the starting coins are a gift: earned
        double spent = 0; // paid coins only: earned less spent is the paid balance
        QString premiumUntil;
        QString voiceUntil;
    };

    FakeResponse balance(const RecordedRequest& request);
    FakeResponse redeem(const RecordedRequest& request);
    FakeResponse refund(const RecordedRequest& request);
    FakeResponse redeemPromo(const RecordedRequest& request);
    FakeResponse checkSubscription(const RecordedRequest& request);

    // The wallet of the request's user, or nullptr without a valid token.
    Wallet* walletOf(const RecordedRequest& request, QString* userId = nullptr);
    // Tops the free coins up when day is a new wallet day; false when day is not "yyyy-MM-dd".
    bool startDay(Wallet& wallet, const QString& day);
    Json balanceJson(const Wallet& wallet) const;
    void touch(Wallet& wallet);

    FakeBackend* m_backend = nullptr;
    std::map<QString, Wallet> m_wallets; // by user id
};
