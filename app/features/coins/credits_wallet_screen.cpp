/*
 * Connects the wallet view to the credits service. load() fetches the balance and hands the view a
 * spinner, an error or the wallet; a tapped product goes through showRedeemDialog() to
 * performRedemption(), which calls load() again on success. Both requests are coroutines that can
 * resume after the page is gone, so they hold a QPointer to it and test that before touching
 * members.
 */
#include "app/features/coins/credits_wallet_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/drawer_scaffold.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/coins_routes.h"
#include "app/features/coins/credits_redeem_dialog.h"
#include "app/features/coins/credits_wallet_view.h"
#include "app/services/api/credits/credits_service.h"
#include "app/services/coins/coins_service.h"
#include "app/utils/app_exception.h"
#include "app/widgets/common_styles.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QVBoxLayout>

#include <memory>

namespace {

// Anything but a number, such as null or a string, counts as 0, so an incomplete reply still shows
// a wallet.
double walletAmount(const Json& reply, const char* key)
{
    const Json value = WireJson::valueOr(reply, key, nullptr);
    return value.is_number() ? value.get<double>() : 0.0;
}

} // namespace

CreditsWalletScreen::CreditsWalletScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("creditsWalletScreen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The callbacks capture this and read m_scaffold when tapped; it is not assigned yet at this
    // point.
    column->addWidget(myAppBarChatWithOption([this] { m_scaffold->openEndDrawer(); },
        [this] {
            HapticFeedback::lightImpact();
            CoinsRoutes::popIfTop(this);
        },
        QStringLiteral("Credits Wallet"), body));
    m_view = new CreditsWalletView(
        [this] { load(); }, [this](const CreditsRedeemOption& option) { showRedeemDialog(option); }, body);
    column->addWidget(m_view, 1);
    m_scaffold = new DrawerScaffold(
        body, [this] { return AppNavigator::buildSideMenu(this); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Has to come last: the coroutine runs at once up to its first wait and already uses m_view.
    load();
}

CreditsWalletScreen::~CreditsWalletScreen() = default;

QCoro::Task<> CreditsWalletScreen::load()
{
    QPointer<CreditsWalletScreen> self(this);
    // Each load takes a new number. If load 2 starts while load 1 waits, the member holds 2, load
    // 1 still holds 1 and its reply or error is dropped.
    const quint64 generation = ++m_loadGeneration;
    m_view->showLoading();
    std::optional<Json> reply;
    QString failure;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        // Thrown so that a missing login takes the same path to the error page as a failed
        // request.
        if (!token || token->isEmpty())
            throw AppException(QStringLiteral("Not authenticated"));
        reply = co_await CreditsService::getBalance(*token);
    } catch (...) {
        // The exception can be read only inside the handler, so its text is kept for use after the
        // checks below.
        failure = CreditsService::failureText(std::current_exception());
    }
    // Only the latest load speaks.
    if (!self || generation != m_loadGeneration)
        co_return;
    // An error leaves m_balance at the value of the last successful load.
    if (!reply) {
        m_view->showError(failure);
        co_return;
    }
    m_balance = walletAmount(*reply, "current_balance");
    m_view->showWallet({ .balance = m_balance,
        .earned = walletAmount(*reply, "total_credits_earned"),
        .spent = walletAmount(*reply, "credits_spent") });
}

void CreditsWalletScreen::showRedeemDialog(const CreditsRedeemOption& option)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The option and the dialog use the balance of the last load.
    const double balance = m_balance;
    const QPointer<CreditsWalletScreen> self(this);
    // close is built before the dialog exists, so it shares a slot that is filled below. The
    // QPointer inside turns null when the dialog is destroyed, and popIfTop() ignores null.
    auto dialog = std::make_shared<QPointer<QWidget>>();
    auto close = [dialog] { CoinsRoutes::popIfTop(*dialog); };
    // The dialog closes before the redemption starts, so one dialog confirms once.
    auto* content = new CreditsRedeemDialog(option, balance, close, [close, self, option, balance] {
        close();
        if (self)
            self->performRedemption(option, balance);
    });
    *dialog = content;
    navigator->pushPopup(content, PopupRouteOptions {}, { QStringLiteral("CreditsRedeemDialog"), {} });
}

// Takes the option by value: the coroutine's own copy outlives the dialog and the row it came
// from.
QCoro::Task<> CreditsWalletScreen::performRedemption(CreditsRedeemOption option, double balanceBefore)
{
    QPointer<CreditsWalletScreen> self(this);
    HapticFeedback::mediumImpact();
    // Sent before the login check and the request, so it counts confirmations, not completed
    // redemptions.
    mixpanelAnalytics().track(QStringLiteral("credits_redeem_confirmed"),
        QVariantMap { { QStringLiteral("product_code"), option.productCode }, { QStringLiteral("cost"), option.cost },
            { QStringLiteral("balance_before"), balanceBefore } });
    QString failure;
    bool redeemed = false;
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!token || token->isEmpty())
            throw AppException(QStringLiteral("Not authenticated"));
        // No amount: the backend prices the product.
        co_await CreditsService::redeem(option.productCode, *token);
        // Set before the refresh, so an exception from that cannot report a finished redemption as
        // failed.
        redeemed = true;
        // The coins left the app's one wallet too: every other view of the balance follows.
        coinsService().loadBalance();
    } catch (...) {
        failure = CreditsService::failureText(std::current_exception());
    }
    // The page may still exist after it has left the navigator, so a live pointer alone is not
    // enough to show a message.
    if (!self || !CoinsRoutes::isOnNavigator(self))
        co_return;
    if (redeemed) {
        HapticFeedback::heavyImpact();
        CSnackBar::success(this, QStringLiteral("Successfully redeemed %1!").arg(option.title));
        load();
        co_return;
    }
    HapticFeedback::selectionClick();
    mixpanelAnalytics().track(QStringLiteral("credits_redeem_failed"),
        QVariantMap { { QStringLiteral("product_code"), option.productCode }, { QStringLiteral("error"), failure } });
    CSnackBar::error(this, QStringLiteral("Redemption failed: ") + failure);
}
