/*
 * Registers gallery screens for buying and spending coins: payment results, the get-coins sheet,
 * the paywall and the credits wallet. Each entry pairs a name and a size with a callable that
 * builds a new widget. Plain pages are handed a state value directly, while sheets and dialogs are
 * opened as popups over a page in a Navigator, and that Navigator is what the entry returns. The
 * callbacks given to the views are empty, so a screen holds the look it was built in.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/core/navigation/navigator.h"
#include "app/core/random/random_source.h"
#include "app/features/coins/coins_celebration_dialog.h"
#include "app/features/coins/credits_redeem_dialog.h"
#include "app/features/coins/credits_wallet_view.h"
#include "app/features/coins/get_coins_modal.h"
#include "app/features/coins/get_coins_style.h"
#include "app/features/coins/get_coins_views.h"
#include "app/features/coins/get_coins_widgets.h"
#include "app/features/coins/payment_result_view.h"
#include "app/features/coins/paywall_view.h"
#include "app/features/coins/subscription_success_dialog.h"
#include "app/widgets/placeholder_screen.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QWidget* paymentResult(const PaymentResultState& state)
{
    auto* view = new PaymentResultView([] {});
    view->setState(state);
    return view;
}

// Clears isLoading by hand, because a default PaymentResultState is the loading look. Without a
// balance currentBalance stays empty, and of the entries below only the coin pack passes one
// (43.5).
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

namespace {

// Gives the popups a route to lie over, so their scrim has a page to dim.
Navigator* coinsPageUnderneath()
{
    auto* navigator = new Navigator;
    navigator->push(new PlaceholderScreen(QStringLiteral("Me")));
    return navigator;
}

// Opens the sheet the way the app does, through show, and then reads it back from the navigator's
// top route. That works only while the sheet is the newest route, so nothing may be pushed between
// the two calls; for a widget of another type the cast would give null.
GetCoinsModal* openGetCoins(Navigator* navigator, double balance = 12)
{
    GetCoinsModal::show(
        navigator, QStringLiteral("tok"), [](double) {}, balance, [] {});
    return qobject_cast<GetCoinsModal*>(navigator->topRoute()->widget());
}

// The waiting view on the sheet's panel, as the sheet shows it once a checkout is open.
class WaitingSheetFrame final : public QWidget {
public:
    WaitingSheetFrame()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch takes all the spare height, which pushes the waiting view to the bottom
        // edge. Its y is then the top of the panel that paintEvent draws.
        layout->addStretch(1);
        auto* view = new GetCoinsWaitingView([] {}, [] {}, this);
        // With its own background filled, the view would cover the rounded panel painted by this
        // frame.
        view->setAutoFillBackground(false);
        layout->addWidget(view);
        m_view = view;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const GetCoinsStyle& style = GetCoinsStyle::standard();
        QPainter painter(this);
        painter.fillRect(rect(), style.scrim);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.panel);
        // The panel starts at the view's top and runs one radius past the widget's bottom, so the
        // lower rounded corners are clipped and only the upper ones show. With a height of 860, a
        // view at y 500 and a radius of 20, the rectangle is 380 high and ends at 880.
        const QRectF panel(0, m_view->y(), width(), height() - m_view->y() + style.panelRadius);
        painter.drawRoundedRect(panel, style.panelRadius, style.panelRadius);
    }

private:
    QWidget* m_view = nullptr;
};

// Reaches the error by real clicks. The promo link has to come first, since it is what opens the
// promo view, and redeem is then pressed with no code typed.
QWidget* getCoinsPromoWithError()
{
    Navigator* navigator = coinsPageUnderneath();
    GetCoinsModal* sheet = openGetCoins(navigator);
    sheet->mainView()->promoLink()->click();
    sheet->promoView()->redeemButton()->click();
    return navigator;
}

QWidget* getCoinsBuying()
{
    Navigator* navigator = coinsPageUnderneath();
    GetCoinsModal* sheet = openGetCoins(navigator, 3.5);
    // Marks the pack with this id as being bought by setting the state directly, without a click
    // that would start a checkout.
    sheet->mainView()->setPurchasing(true, QStringLiteral("coins_20"));
    return navigator;
}

QWidget* celebration(double coins, double balance)
{
    // Uses the same scrim colour as the sheet, so the dimming matches. The fixed seed gives the
    // dialog's random source the same sequence in each run, which keeps the picture repeatable.
    auto* navigator = coinsPageUnderneath();
    PopupRouteOptions options;
    options.barrierColor = GetCoinsStyle::standard().scrim;
    options.barrierDismissible = false;
    navigator->pushPopup(new CoinsCelebrationDialog(coins, balance, RandomSource::seeded(7)), options);
    return navigator;
}

// The context line has a default text, so a caller that wants the paywall without it must pass
// std::nullopt.
QWidget* paywall(const PaywallState& state, std::optional<QString> message = QStringLiteral("Unlock premium features"))
{
    auto* view = new PaywallView({ [] {}, [](SubscriptionTier) {}, [] {}, [] {}, [] {}, [] {}, [] {} }, message);
    view->setState(state);
    return view;
}

QWidget* paywallSuccess()
{
    auto* navigator = new Navigator;
    // The page below is left waiting for its checkout, the state from which a finished purchase
    // leads to the welcome dialog.
    navigator->push(paywall({ .isLoading = false, .awaitingCheckoutConfirmation = true }));
    PopupRouteOptions options;
    options.barrierDismissible = false;
    navigator->pushPopup(new SubscriptionSuccessDialog(QStringLiteral("Pro")), options);
    return navigator;
}

// An empty wallet selects the failed look: the view is then given an error text instead of a
// balance.
QWidget* creditsWallet(std::optional<CreditsWalletBalance> wallet)
{
    auto* view = new CreditsWalletView([] {}, [](const CreditsRedeemOption&) {});
    if (wallet)
        view->showWallet(*wallet);
    else
        view->showError(QStringLiteral("Exception: Failed to fetch credits balance: 503"));
    return view;
}

// The wallet and the dialog get the same balance, so the two numbers on screen agree. The dialog
// takes the second redeem option, so the list must hold at least two. For the two entries below to
// differ, its price has to lie above 120 and be no more than 400.
QWidget* redeemDialog(double balance)
{
    auto* navigator = new Navigator;
    navigator->push(creditsWallet(CreditsWalletBalance { .balance = balance, .earned = 150, .spent = 50 }));
    navigator->pushPopup(new CreditsRedeemDialog(
                             CreditsRedeemOption::all()[1], balance, [] {}, [] {}),
        {});
    return navigator;
}

} // namespace

// The get-coins sheet: the packs, a checkout being created, the promo entry with its error,
// the wait for the browser, and the celebration of a promo code.
GALLERY_SCREEN("get-coins-main", QSize(420, 860), [] {
    Navigator* navigator = coinsPageUnderneath();
    openGetCoins(navigator);
    return navigator;
});
GALLERY_SCREEN("get-coins-buying", QSize(420, 860), getCoinsBuying);
GALLERY_SCREEN("get-coins-promo-error", QSize(420, 860), getCoinsPromoWithError);
GALLERY_SCREEN("get-coins-waiting", QSize(420, 860), [] { return new WaitingSheetFrame; });
// The numbers follow on from openGetCoins, whose default balance is 12: 12 and the 2.5 gained make
// 14.5.
GALLERY_SCREEN("coins-celebration", QSize(420, 860), [] { return celebration(2.5, 14.5); });

// The subscription paywall: loading, the plans with a context line, waiting for the checkout
// with an error shown, the current plan, and the welcome.
GALLERY_SCREEN("paywall-loading", QSize(420, 860), [] { return paywall(PaywallState {}); });
GALLERY_SCREEN("paywall-plans", QSize(420, 860), [] { return paywall({ .isLoading = false }); });
// Passing std::nullopt drops the context line here, so this entry shows the error on a paywall
// without it.
GALLERY_SCREEN("paywall-plans-error", QSize(420, 860), [] {
    return paywall({ .selectedTier = SubscriptionTier::basic,
                       .isLoading = false,
                       .errorMessage = QStringLiteral("Unable to open checkout. Please try again.") },
        std::nullopt);
});
GALLERY_SCREEN("paywall-awaiting-checkout", QSize(420, 860),
    [] { return paywall({ .isLoading = false, .awaitingCheckoutConfirmation = true }); });
GALLERY_SCREEN("paywall-current-plan", QSize(420, 860), [] {
    return paywall({ .currentTier = SubscriptionTier::pro,
        .expirationDate = QStringLiteral("2025-03-05T10:00:00Z"),
        .autoRenew = true,
        .isLoading = false });
});
GALLERY_SCREEN("paywall-opening-portal", QSize(420, 860),
    [] { return paywall({ .currentTier = SubscriptionTier::basic, .isLoading = false, .isOpeningPortal = true }); });
GALLERY_SCREEN("paywall-success", QSize(420, 860), paywallSuccess);

// The credits wallet: loaded, failed, and the confirmation with and without enough credits.
GALLERY_SCREEN("credits-wallet", QSize(420, 860),
    [] { return creditsWallet(CreditsWalletBalance { .balance = 120, .earned = 150, .spent = 30 }); });
GALLERY_SCREEN("credits-wallet-error", QSize(420, 860), [] { return creditsWallet(std::nullopt); });
GALLERY_SCREEN("credits-redeem-insufficient", QSize(420, 860), [] { return redeemDialog(120); });
GALLERY_SCREEN("credits-redeem-confirm", QSize(420, 860), [] { return redeemDialog(400); });
