#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class PaymentResultView;
struct PaymentResultState;

// The page of a checkout's return routes: confirms the outcome and, after a purchase, shows the
// backend's coin balance (a coin pack, product) or asks for the subscription (a plan, tier), then
// leads back into the app with "Continue" (which leaves only the root route).
class PaymentResultScreen : public QWidget {
    Q_OBJECT
public:
    PaymentResultScreen(bool isSuccess, std::optional<QString> product = std::nullopt,
        std::optional<QString> tier = std::nullopt, QWidget* parent = nullptr);
    ~PaymentResultScreen() override;

    const bool isSuccess;
    const std::optional<QString> product;
    const std::optional<QString> tier;

    PaymentResultView* view() const { return m_view; }
    bool isLoading() const;

    // The texts of the outcomes.
    static const QString kCancelledMessage;
    static const QString kSignInMessage;
    static const QString kCoinsAddedMessage;
    static const QString kCompletedMessage;
    static const QString kSubscriptionActiveMessage;
    static const QString kUpdatedShortlyMessage;

private:
    QCoro::Task<> processPaymentResult();
    // The message of a success, with the balance of a coin purchase.
    QCoro::Task<PaymentResultState> confirmPurchase();
    void continueToApp();

    PaymentResultView* m_view = nullptr;
};
