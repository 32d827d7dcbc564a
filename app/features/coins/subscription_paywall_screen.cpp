/*
 * Runs the page where a plan is chosen, paid for in the browser and then confirmed. User actions
 * arrive as callbacks from the view, go through coroutines that ask the session and the payment or
 * subscription services, and end in changeState, which edits the shared PaywallState and hands it
 * back to the view. Checkout has two halves: handleSubscribe gets the checkout URL and turns on
 * the confirmation step, and handleRefreshSubscription later asks the backend whether the plan is
 * active. A positive answer leads to the success dialog, then onSubscribed, then the removal of
 * the page. The page can be destroyed during any wait, so the coroutines hold a QPointer and test
 * it before they touch members again.
 */
#include "app/features/coins/subscription_paywall_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/coins_routes.h"
#include "app/features/coins/paywall_style.h"
#include "app/features/coins/subscription_success_dialog.h"
#include "app/models/subscription_benefits.h"
#include "app/services/api/subscription/subscription_service.h"
#include "app/services/coins/stripe_payment_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

namespace {

// How long the success dialog stands, in milliseconds, before its timer asks for it to be popped.
constexpr qint64 kSuccessDialogMs = 1500;

// A token or user id that is present and not empty.
bool present(const std::optional<QString>& value)
{
    // The null test has to come first, since reading an empty optional through -> is undefined.
    return value && !value->isEmpty();
}

} // namespace

SubscriptionPaywallScreen::SubscriptionPaywallScreen(std::function<void()> onSubscribed,
    std::function<void()> onDismissed, std::optional<QString> contextMessage, QWidget* parent)
    : QWidget(parent)
    , onSubscribed(std::move(onSubscribed))
    , onDismissed(std::move(onDismissed))
    , contextMessage(std::move(contextMessage))
{
    setObjectName(QStringLiteral("subscriptionPaywallScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callbacks capture this, which holds because the view is a child of the page and dies
    // with it. The last arguments say this->contextMessage because the constructor parameter of
    // the same name hides the member and has already been moved from.
    m_view = new PaywallView(
        {
            .onClose = [this] { handleClose(); },
            .onSelectTier = [this](SubscriptionTier tier) { selectTier(tier); },
            .onSubscribe = [this] { handleSubscribe(); },
            .onConfirmCheckout = [this] { handleRefreshSubscription(); },
            .onBackToPlans = [this] { changeState([](PaywallState& s) { s.awaitingCheckoutConfirmation = false; }); },
            .onManage = [this] { openStripeBillingPortal(); },
            .onTerms = [this] { appNavigator().toTermsAndPrivacy(this); },
        },
        this->contextMessage, this);
    layout->addWidget(m_view);

    // The content fades in shortly after the page opens.
    const PaywallStyle& style = PaywallStyle::standard();
    // The effect starts at zero opacity, so the content stays invisible until the delayed
    // forward() below begins to move the controller.
    m_fadeEffect = new QGraphicsOpacityEffect(m_view);
    m_fadeEffect->setOpacity(0.0);
    m_view->setGraphicsEffect(m_fadeEffect);
    m_fadeController = new AnimationController(style.fadeMs, this);
    connect(m_fadeController, &AnimationController::valueChanged, this, [this](double value) {
        // The pointer is cleared once the fade has completed, so a later value change finds
        // nothing to set.
        if (m_fadeEffect)
            m_fadeEffect->setOpacity(Curves::easeOutCubic.transform(value));
    });
    connect(m_fadeController, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::completed) {
            // Removing the effect makes Qt delete it, so the member must be cleared too or it
            // would dangle. Without an effect the view is also painted directly again rather than
            // through an offscreen picture.
            m_view->setGraphicsEffect(nullptr);
            m_fadeEffect = nullptr;
        }
    });
    ClockTimer::singleShot(style.fadeDelayMs, this, [this] { m_fadeController->forward(); });

    // The task is not awaited: the constructor goes on as soon as the load first suspends, and the
    // result arrives later through changeState.
    loadCurrentSubscription();
    mixpanelAnalytics().trackScreen(QStringLiteral("subscription_paywall"),
        { { QStringLiteral("context"), this->contextMessage.value_or(QStringLiteral("direct")) } });
}

SubscriptionPaywallScreen::~SubscriptionPaywallScreen() = default;

// Exact names are tried first, then fragments, all in lower case. Null counts as "free", and a
// value that is no string is compared by its JSON text. "Pro_Annual" becomes "pro_annual", matches
// no exact name, contains "pro" and gives pro. A name that holds both fragments, such as
// "basic_promo", gives basic because that test comes first. "free" and unknown names give none.
SubscriptionTier SubscriptionPaywallScreen::tierForPlanType(const Json& planType)
{
    QString plan = QStringLiteral("free");
    if (planType.is_string())
        plan = QString::fromStdString(planType.get<std::string>());
    else if (!planType.is_null())
        plan = QString::fromStdString(planType.dump());
    plan = plan.toLower();
    if (plan == QLatin1String("basic") || plan == QLatin1String("talvio_basic_monthly"))
        return SubscriptionTier::basic;
    if (plan == QLatin1String("pro") || plan == QLatin1String("talvio_pro_monthly")
        || plan == QLatin1String("unlimited") || plan == QLatin1String("talvio_unlimited_monthly"))
        return SubscriptionTier::pro;
    if (plan.contains(QLatin1String("basic")))
        return SubscriptionTier::basic;
    if (plan.contains(QLatin1String("pro")) || plan.contains(QLatin1String("unlimited")))
        return SubscriptionTier::pro;
    return SubscriptionTier::none;
}

// The one way m_state is altered, so that the view gets each change. The function is run before
// this returns, which is why callers may capture their locals by reference.
void SubscriptionPaywallScreen::changeState(const std::function<void(PaywallState&)>& change)
{
    change(m_state);
    m_view->setState(m_state);
}

QCoro::Task<> SubscriptionPaywallScreen::loadCurrentSubscription()
{
    // Turns null when the page is destroyed. After a co_await it has to be tested before any
    // member is used, since this may no longer be valid.
    QPointer<SubscriptionPaywallScreen> self(this);
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        // Without a session there is nothing to ask the backend. The tier keeps its initial value
        // and only the loading state ends.
        if (!present(token) || !present(userId)) {
            changeState([](PaywallState& s) { s.isLoading = false; });
            co_return;
        }
        const Json details = co_await SubscriptionService::getSubscriptionDetails(token, *userId);
        if (!self || !CoinsRoutes::isOnNavigator(self))
            co_return;
        // A missing date reads as null. Just a string is taken over below; other JSON types leave
        // the expiration date unset.
        const Json expiration = WireJson::valueOr(details, "expiration_date", nullptr);
        // All fields change in one step, so the view never gets a new tier together with an old
        // date or renewal flag.
        changeState([&](PaywallState& s) {
            s.currentTier = tierForPlanType(WireJson::valueOr(details, "plan_type", "free"));
            s.expirationDate = expiration.is_string()
                ? std::optional<QString>(QString::fromStdString(expiration.get<std::string>()))
                : std::nullopt;
            s.autoRenew = WireJson::valueOr(details, "auto_renew", false) == true;
            s.isLoading = false;
        });
    } catch (...) {
        // A failed load is logged but not shown: the page leaves its loading state with the tier
        // it had before.
        qDebug().noquote() << "Error loading subscription: " + exceptionText(std::current_exception());
        if (self)
            changeState([](PaywallState& s) { s.isLoading = false; });
    }
}

// Just records the choice. No request is made until handleSubscribe reads selectedTier.
void SubscriptionPaywallScreen::selectTier(SubscriptionTier tier)
{
    HapticFeedback::selectionClick();
    changeState([tier](PaywallState& s) { s.selectedTier = tier; });
    mixpanelAnalytics().track(QStringLiteral("subscription_tier_selected"),
        QVariantMap { { QStringLiteral("tier"), StripePaymentService::tierName(tier) } });
}

QCoro::Task<> SubscriptionPaywallScreen::handleSubscribe()
{
    // The flag is tested and set before the first co_await, so a second tap during the request
    // returns here and cannot start another checkout.
    if (m_state.isPurchasing)
        co_return;
    QPointer<SubscriptionPaywallScreen> self(this);
    // Copied now because the selection can change while the token is awaited. The analytics event
    // and the purchase then name the same tier.
    const SubscriptionTier tier = m_state.selectedTier;
    changeState([](PaywallState& s) {
        s.isPurchasing = true;
        s.errorMessage.reset();
    });
    HapticFeedback::mediumImpact();
    // Sent before the token is known, so attempts that end with the sign-in message are counted as
    // well.
    mixpanelAnalytics().track(QStringLiteral("subscription_checkout_initiated"),
        QVariantMap { { QStringLiteral("tier"), StripePaymentService::tierName(tier) },
            { QStringLiteral("price"), PaywallView::priceOf(tier) },
            { QStringLiteral("method"), QStringLiteral("stripe") } });
    // Stays empty on success. The failing paths fill it, and the last changeState shows it while
    // ending the purchase.
    std::optional<QString> error;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self)
            co_return;
        if (!present(token)) {
            error = QStringLiteral("Please sign in to subscribe.");
        } else {
            const QString url = co_await StripePaymentService::instance().purchaseSubscription(tier, *token);
            if (!self || !CoinsRoutes::isOnNavigator(self))
                co_return;
            // An empty URL is treated as a failed opening. Otherwise the confirmation step
            // appears, although nothing is known to be paid yet: that is settled in
            // handleRefreshSubscription.
            if (url.isEmpty())
                error = QStringLiteral("Unable to open checkout. Please try again.");
            else
                changeState([](PaywallState& s) { s.awaitingCheckoutConfirmation = true; });
        }
    } catch (...) {
        qDebug().noquote() << "Stripe subscribe error: " + exceptionText(std::current_exception());
        error = QStringLiteral("Unable to start checkout. Please try again.");
    }
    // Tested again because the catch block also leads here, and an exception may arrive after the
    // page has gone.
    if (!self || !CoinsRoutes::isOnNavigator(self))
        co_return;
    changeState([&error](PaywallState& s) {
        s.isPurchasing = false;
        s.errorMessage = error;
    });
}

// Asks the backend whether the checkout led to an active plan. An inactive answer, a missing
// session or an exception leaves the confirmation step on screen, so the user can try again.
QCoro::Task<> SubscriptionPaywallScreen::handleRefreshSubscription()
{
    // One check at a time: a second tap while the backend answers starts nothing.
    if (m_isCheckingSubscription)
        co_return;
    QPointer<SubscriptionPaywallScreen> self(this);
    m_isCheckingSubscription = true;
    // Holds a tier only after an active answer; empty stands for every other outcome.
    std::optional<SubscriptionTier> confirmed;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        std::optional<QString> userId;
        // A page that has gone skips the remaining requests and leaves by the shared test after
        // the try block.
        if (self)
            userId = co_await UserSession::instance().userId();
        if (self && present(token) && present(userId)) {
            const Json status = co_await SubscriptionService::checkSubscription(token, *userId);
            if (WireJson::valueOr(status, "active", false) == true) {
                // The tier the backend reports when it names one, else the one chosen here.
                const SubscriptionTier reported = tierForPlanType(WireJson::valueOr(status, "plan_type", "free"));
                // An active answer without a plan_type reads as "free", which maps to none, so a
                // user who picked pro is welcomed to pro. The test of self guards the read of
                // m_state after the wait.
                confirmed = reported == SubscriptionTier::none && self ? self->m_state.selectedTier : reported;
            }
        }
    } catch (...) {
        qDebug().noquote() << "Error checking subscription: " + exceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared before the result is looked at, so that a negative answer or an error also allows
    // the next check.
    m_isCheckingSubscription = false;
    if (!confirmed || !CoinsRoutes::isOnNavigator(this))
        co_return;
    Preferences::instance().saveIsPaidUser(true);
    changeState([](PaywallState& s) { s.awaitingCheckoutConfirmation = false; });
    showSuccessAndClose(*confirmed);
}

// Shows the welcome, waits for the popup to finish, and then reports the subscription and removes
// the page, in that order.
QCoro::Task<> SubscriptionPaywallScreen::showSuccessAndClose(SubscriptionTier tier)
{
    QPointer<SubscriptionPaywallScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto* dialog = new SubscriptionSuccessDialog(SubscriptionBenefits::forTier(tier).displayName());
    // The timer pops the dialog, since a tap on the barrier is switched off below. It is set up
    // before the co_await, because code after that line does not run until pushPopup completes.
    ClockTimer::singleShot(kSuccessDialogMs, dialog, [dialog] { CoinsRoutes::popIfTop(dialog); });
    PopupRouteOptions options;
    options.barrierDismissible = false;
    co_await navigator->pushPopup(dialog, options, { QStringLiteral("SubscriptionSuccessDialog"), {} });
    if (!self)
        co_return;
    if (onSubscribed)
        onSubscribed();
    // The callback may itself have removed and destroyed the page, so the pointer is tested once
    // more.
    if (self)
        self->closePage(true);
}

void SubscriptionPaywallScreen::handleClose()
{
    if (onDismissed)
        onDismissed();
    closePage(false);
}

// The result goes along with the removed route: true after a confirmed subscription, false from
// the close button.
void SubscriptionPaywallScreen::closePage(bool result)
{
    CoinsRoutes::popIfTop(this, result);
}

QCoro::Task<> SubscriptionPaywallScreen::openStripeBillingPortal()
{
    QPointer<SubscriptionPaywallScreen> self(this);
    const std::optional<QString> token = co_await UserSession::instance().token();
    // isOpeningPortal is tested after the wait for the token, and nothing suspends between this
    // test and the line that sets it. If two taps both wait for the token, the first to resume
    // sets the flag and the second stops here.
    if (!self || !present(token) || m_state.isOpeningPortal)
        co_return;
    changeState([](PaywallState& s) { s.isOpeningPortal = true; });
    try {
        // What the portal came to is not used: the service has logged a failure.
        co_await StripePaymentService::instance().openBillingPortal(*token);
    } catch (...) {
        qDebug().noquote() << "Error opening billing portal: " + exceptionText(std::current_exception());
    }
    // Reached after success and failure alike, so an exception from the service does not leave the
    // portal flag set on an open page.
    if (!self || !CoinsRoutes::isOnNavigator(self))
        co_return;
    changeState([](PaywallState& s) { s.isOpeningPortal = false; });
}
