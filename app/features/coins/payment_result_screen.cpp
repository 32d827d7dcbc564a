/*
 * Turns the outcome of a checkout into one PaymentResultState and hands it to the view. The
 * constructor builds the view and starts processPaymentResult, which settles a cancelled payment
 * at once and otherwise awaits confirmPurchase, where the session, balance or subscription lookups
 * choose the message. An exception in those lookups still ends in a success state, because
 * isSuccess alone decides the outcome. The view's button leads to continueToApp, which puts a
 * newly built root page in place of the stack.
 */
#include "app/features/coins/payment_result_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/payment_result_view.h"
#include "app/services/api/credits/credits_service.h"
#include "app/services/api/subscription/subscription_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

const QString PaymentResultScreen::kCancelledMessage = QStringLiteral("Payment was cancelled. No charges were made.");
const QString PaymentResultScreen::kSignInMessage
    = QStringLiteral("Payment completed! Please sign in to see your updated balance.");
const QString PaymentResultScreen::kCoinsAddedMessage = QStringLiteral("Coins added successfully!");
const QString PaymentResultScreen::kCompletedMessage = QStringLiteral("Payment completed successfully!");
const QString PaymentResultScreen::kSubscriptionActiveMessage
    = QStringLiteral("Subscription activated! Welcome aboard.");
const QString PaymentResultScreen::kUpdatedShortlyMessage
    = QStringLiteral("Payment completed! Your account will be updated shortly.");

namespace {

// An empty string counts as absent, just like nullopt, so a product of "" falls through to the
// tier check.
bool isGiven(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

} // namespace

PaymentResultScreen::PaymentResultScreen(
    bool isSuccess, std::optional<QString> product, std::optional<QString> tier, QWidget* parent)
    : QWidget(parent)
    , isSuccess(isSuccess)
    , product(std::move(product))
    , tier(std::move(tier))
{
    setObjectName(QStringLiteral("paymentResultScreen"));
    m_view = new PaymentResultView([this] { continueToApp(); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Comes last because the coroutine runs straight away up to its first suspension, and a
    // cancelled payment sets m_view's state within this call. Nothing awaits the task, so the
    // constructor returns while requests may still be running.
    processPaymentResult();
}

PaymentResultScreen::~PaymentResultScreen() = default;

bool PaymentResultScreen::isLoading() const
{
    return m_view->state().isLoading;
}

QCoro::Task<> PaymentResultScreen::processPaymentResult()
{
    if (!isSuccess) {
        m_view->setState(
            { .isLoading = false, .isSuccess = false, .message = kCancelledMessage, .currentBalance = std::nullopt });
        co_return;
    }
    // Taken before the await, since the widget can be destroyed during it; no member may be
    // touched afterwards until self has been checked.
    QPointer<PaymentResultScreen> self = this;
    const PaymentResultState state = co_await confirmPurchase();
    // A result that arrives after the screen has closed changes nothing.
    if (!self)
        co_return;
    m_view->setState(state);
}

QCoro::Task<PaymentResultState> PaymentResultScreen::confirmPurchase()
{
    PaymentResultState state { .isLoading = false, .isSuccess = true, .message = {}, .currentBalance = std::nullopt };
    // The members are copied first: the screen may close while a request runs.
    const std::optional<QString> boughtProduct = product;
    const std::optional<QString> boughtTier = tier;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!isGiven(token)) {
            state.message = kSignInMessage;
        } else if (isGiven(boughtProduct)) {
            // A product takes precedence: when a tier is given as well, the subscription is not
            // queried.
            const Json reply = co_await CreditsService::getBalance(*token);
            const auto balance = reply.find("current_balance");
            // Without a numeric current_balance the balance stays empty, so the view hides the
            // chip while the message still confirms the coins.
            if (balance != reply.end() && balance->is_number())
                state.currentBalance = balance->get<double>();
            state.message = kCoinsAddedMessage;
        } else if (!isGiven(boughtTier)) {
            state.message = kCompletedMessage;
        } else {
            const std::optional<QString> userId = co_await UserSession::instance().userId();
            if (isGiven(userId)) {
                const Json subscription = co_await SubscriptionService::checkSubscription(token, *userId);
                // The flag is only ever raised here; any reply other than a JSON true leaves the
                // stored value as it was.
                if (WireJson::valueOr(subscription, "active", false) == Json(true))
                    Preferences::instance().saveIsPaidUser(true);
            }
            state.message = kSubscriptionActiveMessage;
        }
    } catch (...) {
        qDebug().noquote() << "Error processing payment result: " + exceptionText(std::current_exception());
        state.message = kUpdatedShortlyMessage;
    }
    co_return state;
}

void PaymentResultScreen::continueToApp()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    const RouteSettings root { QStringLiteral("/"), {} };
    // Built before the stack is touched, so that without a root route this screen simply stays
    // open.
    QWidget* start = navigator->buildRoute(root);
    if (!start) {
        qWarning().noquote() << "PaymentResultScreen: no root route";
        return;
    }
    navigator->pushAndRemoveUntil(start, Navigator::never(), root);
}
