#pragma once

#include "app/services/coins/coins_product.h"

#include <QList>
#include <QWidget>

#include <functional>

class CoinsBalanceChip;
class CoinsPackCard;
class CoinsTextLink;
class FilledButton;
class QLineEdit;
class RoundIconButton;
class StyledText;
class SubscribeBanner;

// The get-coins sheet's pack list: the balance, the three packs, the promo link and the
// subscribe banner.
class GetCoinsMainView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onClose;
        std::function<void(const CoinsProduct&)> onPack;
        std::function<void()> onPromo;
        std::function<void()> onSubscribe;
    };
    explicit GetCoinsMainView(Actions actions, QWidget* parent = nullptr);

    void setBalanceText(const QString& text);
    // The pack whose checkout is being created (empty: none); the other packs go inert meanwhile.
    void setPurchasing(bool purchasing, const QString& productId);

    CoinsBalanceChip* balanceChip() const { return m_chip; }
    const QList<CoinsPackCard*>& packCards() const { return m_cards; }
    RoundIconButton* closeButton() const { return m_close; }
    CoinsTextLink* promoLink() const { return m_promoLink; }
    SubscribeBanner* subscribeBanner() const { return m_banner; }

private:
    CoinsBalanceChip* m_chip = nullptr;
    QList<CoinsPackCard*> m_cards;
    RoundIconButton* m_close = nullptr;
    CoinsTextLink* m_promoLink = nullptr;
    SubscribeBanner* m_banner = nullptr;
    std::function<void()> m_closeAction;
};

// The promo code entry: the code field, its error and "Redeem Code".
class GetCoinsPromoView : public QWidget {
    Q_OBJECT
public:
    GetCoinsPromoView(std::function<void()> onBack, std::function<void()> onRedeem, QWidget* parent = nullptr);

    void setRedeeming(bool redeeming);
    // Empty hides the error and the red border.
    void setError(const QString& error);
    QString errorText() const;
    bool hasErrorBorder() const { return !m_error.isEmpty(); }

    QLineEdit* field() const { return m_field; }
    FilledButton* redeemButton() const { return m_redeem; }
    RoundIconButton* backButton() const { return m_back; }

private:
    void restyleField();

    QLineEdit* m_field = nullptr;
    StyledText* m_errorLabel = nullptr;
    FilledButton* m_redeem = nullptr;
    RoundIconButton* m_back = nullptr;
    std::function<void()> m_backAction;
    QString m_error;
    bool m_redeeming = false;
};

// Shown while the checkout is open in the browser: "Refresh Balance" and "Back to packs".
class GetCoinsWaitingView : public QWidget {
    Q_OBJECT
public:
    GetCoinsWaitingView(std::function<void()> onRefresh, std::function<void()> onBack, QWidget* parent = nullptr);

    FilledButton* refreshButton() const { return m_refresh; }
    CoinsTextLink* backLink() const { return m_back; }

private:
    FilledButton* m_refresh = nullptr;
    CoinsTextLink* m_back = nullptr;
};
