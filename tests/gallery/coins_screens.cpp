#include "tests/gallery/gallery_registry.h"

#include "app/features/coins/payment_result_view.h"

namespace {

QWidget* paymentResult(const PaymentResultState& state)
{
    auto* view = new PaymentResultView([] {});
    view->setState(state);
    return view;
}

PaymentResultState paymentOutcome(bool success, const char* message, std::optional<double> balance = std::nullopt)
{
    return {
        .isLoading = false, .isSuccess = success, .message = QString::fromUtf8(message), .currentBalance = balance
    };
}

} // namespace

// The payment result page in each of its looks: waiting for the balance, a coin pack bought,
// a plan bought, and a cancelled checkout.
GALLERY_SCREEN("payment-result-loading", QSize(420, 860), [] { return paymentResult(PaymentResultState {}); });
GALLERY_SCREEN("payment-result-coins", QSize(420, 860),
    [] { return paymentResult(paymentOutcome(true, "Coins added successfully!", 43.5)); });
GALLERY_SCREEN("payment-result-subscription", QSize(420, 860),
    [] { return paymentResult(paymentOutcome(true, "Subscription activated! Welcome aboard.")); });
GALLERY_SCREEN("payment-result-cancelled", QSize(420, 860),
    [] { return paymentResult(paymentOutcome(false, "Payment was cancelled. No charges were made.")); });
