#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AnimationController;
class GetCoinsMainView;
class GetCoinsPromoView;
class GetCoinsWaitingView;
class QStackedLayout;
struct CoinsProduct;

// The sheet where a user buys coin packs or redeems a promo code. It shows the balance its opener
// gives (it never reads the app's wallet), opens a pack's checkout in the browser, reads the new
// balance from the backend when the user comes back, and hands every new balance to
// onCoinsUpdated. A sheet closed while its request runs changes nothing and calls nothing.
class GetCoinsModal : public QWidget {
    Q_OBJECT
public:
    enum class View { main, promo, waiting };

    GetCoinsModal(std::optional<QString> token, std::function<void(double)> onCoinsUpdated, double currentBalance,
        std::function<void()> onShowPaywall = {}, QWidget* parent = nullptr);
    ~GetCoinsModal() override;

    // Shows the sheet over context's navigator; completes when it closes.
    static QCoro::Task<> show(QWidget* context, std::optional<QString> token,
        std::function<void(double)> onCoinsUpdated, double currentBalance, std::function<void()> onShowPaywall = {});

    const std::optional<QString> token;
    const std::function<void(double)> onCoinsUpdated;
    const std::function<void()> onShowPaywall;

    View view() const;
    double currentBalance() const { return m_currentBalance; }
    bool isPurchasing() const { return m_isPurchasing; }
    QString purchasingProductId() const { return m_purchasingProductId; }
    bool isRedeemingPromo() const { return m_isRedeemingPromo; }
    QString promoError() const { return m_promoError; }

    GetCoinsMainView* mainView() const { return m_main; }
    GetCoinsPromoView* promoView() const { return m_promo; }
    GetCoinsWaitingView* waitingView() const { return m_waiting; }

    // The balance chip's text: the balance as a real number (12.0, 12.5) and " coins".
    static QString balanceText(double balance);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> handlePurchase(CoinsProduct product);
    QCoro::Task<> handleStripePurchase(CoinsProduct product);
    QCoro::Task<> refreshBalance();
    QCoro::Task<> handlePromoRedeem();
    void showPromo();
    void leavePromo();
    void subscribe();
    void closeSheet();
    void setCurrentBalance(double balance);
    void setPurchasing(bool purchasing, const QString& productId);
    void setRedeeming(bool redeeming);
    void setPromoError(const QString& error);
    // Shows the view the flags choose, fading it in.
    void updateView();

    double m_currentBalance;
    bool m_isPurchasing = false;
    QString m_purchasingProductId;
    bool m_waitingForStripe = false;
    bool m_showPromoCode = false;
    bool m_isRedeemingPromo = false;
    QString m_promoError;

    QStackedLayout* m_stack = nullptr;
    GetCoinsMainView* m_main = nullptr;
    GetCoinsPromoView* m_promo = nullptr;
    GetCoinsWaitingView* m_waiting = nullptr;
    AnimationController* m_fade = nullptr;
    std::optional<double> m_dragStartY;
};
