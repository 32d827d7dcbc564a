/*
 * Runs the coin purchase sheet: it sells packs through a Stripe checkout, redeems promo codes and
 * keeps the shown balance up to date. Three pages sit in one stack, and two flags,
 * m_waitingForStripe and m_showPromoCode, decide which one is up; code changes a flag and then
 * calls updateView(), which swaps and fades the page. A purchase that yields a checkout address
 * leads to the waiting page, and refreshBalance() leads back from it. The network calls are
 * coroutines, so each one checks after waiting that the sheet still exists and is on its navigator
 * before touching it.
 */
#include "app/features/coins/get_coins_modal.h"

#include "app/api/promo/promo_api.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/coins_celebration_dialog.h"
#include "app/features/coins/coins_routes.h"
#include "app/features/coins/get_coins_style.h"
#include "app/features/coins/get_coins_views.h"
#include "app/services/api/credits/credits_service.h"
#include "app/services/coins/coins_product.h"
#include "app/services/coins/stripe_payment_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/wire_json.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

#include <cmath>

namespace {

// A drag of the sheet further down than this closes it.
constexpr int kDragToClose = 80;

// A promo error's text: the exception's text form without its "Exception: " prefixes.
QString promoFailureText(const std::exception_ptr& error)
{
    return exceptionText(error).remove(QStringLiteral("Exception: "));
}

// A missing key and a value of another type both give the fallback, so a balance sent as the text
// "5" is not read as 5.
double numberOr(const Json& reply, const char* key, double fallback)
{
    const Json value = WireJson::valueOr(reply, key, nullptr);
    return value.is_number() ? value.get<double>() : fallback;
}

} // namespace

GetCoinsModal::GetCoinsModal(std::optional<QString> token, std::function<void(double)> onCoinsUpdated,
    double currentBalance, std::function<void()> onShowPaywall, QWidget* parent)
    : QWidget(parent)
    , token(std::move(token))
    , onCoinsUpdated(std::move(onCoinsUpdated))
    , onShowPaywall(std::move(onShowPaywall))
    , m_currentBalance(currentBalance)
{
    setObjectName(QStringLiteral("getCoinsModal"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_main = new GetCoinsMainView({
                                      .onClose = [this] { closeSheet(); },
                                      .onPack = [this](const CoinsProduct& product) { handlePurchase(product); },
                                      .onPromo = [this] { showPromo(); },
                                      .onSubscribe = [this] { subscribe(); },
                                  },
        this);
    m_promo = new GetCoinsPromoView([this] { leavePromo(); }, [this] { handlePromoRedeem(); }, this);
    // The second callback only drops the waiting flag; it neither cancels the checkout nor asks
    // for the balance.
    m_waiting = new GetCoinsWaitingView([this] { refreshBalance(); },
        [this] {
            m_waitingForStripe = false;
            updateView();
        },
        this);
    m_stack->addWidget(m_main);
    m_stack->addWidget(m_promo);
    m_stack->addWidget(m_waiting);
    m_main->setBalanceText(balanceText(m_currentBalance));

    m_fade = new AnimationController(GetCoinsStyle::standard().fadeMs, this);
    connect(m_fade, &AnimationController::valueChanged, this, [this](double value) {
        // Only a page that is fading in has an effect. The cast gives null for one without, and
        // the tick is ignored.
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_stack->currentWidget()->graphicsEffect()))
            effect->setOpacity(value);
    });
    connect(m_fade, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        // The widget owns its effect, and setting null deletes it. A page that is fully shown then
        // paints directly again instead of through an offscreen image.
        if (status == AnimationController::Status::completed)
            m_stack->currentWidget()->setGraphicsEffect(nullptr);
    });

    mixpanelAnalytics().track(
        QStringLiteral("get_coins_modal_shown"), QVariantMap { { QStringLiteral("current_balance"), currentBalance } });
}

GetCoinsModal::~GetCoinsModal() = default;

QCoro::Task<> GetCoinsModal::show(QWidget* context, std::optional<QString> token,
    std::function<void(double)> onCoinsUpdated, double currentBalance, std::function<void()> onShowPaywall)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    // Checked before the sheet is made: the sheet is created without a parent, so with no
    // navigator to take it nothing would own it.
    if (!navigator)
        co_return;
    HapticFeedback::mediumImpact();
    auto* sheet
        = new GetCoinsModal(std::move(token), std::move(onCoinsUpdated), currentBalance, std::move(onShowPaywall));
    PopupRouteOptions options;
    options.placement = PopupRouteOptions::Placement::bottomSheet;
    co_await navigator->pushPopup(sheet, options, { QStringLiteral("GetCoinsModal"), {} });
}

QString GetCoinsModal::balanceText(double balance)
{
    // A real number as it is written: a whole one keeps ".0".
    QString number = QString::number(balance, 'g', QLocale::FloatingPointShortest);
    // 120 becomes "120.0 coins" and 99.5 stays "99.5 coins". Exponent forms, infinity and NaN are
    // left as they are, since ".0" after them would make no number.
    if (std::isfinite(balance) && !number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e')))
        number += QStringLiteral(".0");
    return number + QStringLiteral(" coins");
}

GetCoinsModal::View GetCoinsModal::view() const
{
    // Waiting outranks the promo page when both flags are set. updateView() picks its page by the
    // same order, and the two must stay in step.
    if (m_waitingForStripe)
        return View::waiting;
    return m_showPromoCode ? View::promo : View::main;
}

QSize GetCoinsModal::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

// Only the current page counts, so the sheet can be lower on one page than on another.
int GetCoinsModal::heightForWidth(int width) const
{
    QWidget* current = m_stack->currentWidget();
    return current->hasHeightForWidth() ? current->heightForWidth(width) : current->sizeHint().height();
}

void GetCoinsModal::closeSheet()
{
    CoinsRoutes::popIfTop(this);
}

void GetCoinsModal::setCurrentBalance(double balance)
{
    m_currentBalance = balance;
    m_main->setBalanceText(balanceText(balance));
}

// Keeps the sheet's own fields and the pack page in step. The fields guard against a second
// purchase, the page shows which pack is busy.
void GetCoinsModal::setPurchasing(bool purchasing, const QString& productId)
{
    m_isPurchasing = purchasing;
    m_purchasingProductId = productId;
    m_main->setPurchasing(purchasing, productId);
}

void GetCoinsModal::setRedeeming(bool redeeming)
{
    m_isRedeemingPromo = redeeming;
    m_promo->setRedeeming(redeeming);
}

void GetCoinsModal::setPromoError(const QString& error)
{
    m_promoError = error;
    m_promo->setError(error);
}

void GetCoinsModal::updateView()
{
    QWidget* next = m_waitingForStripe ? static_cast<QWidget*>(m_waiting)
        : m_showPromoCode              ? static_cast<QWidget*>(m_promo)
                                       : static_cast<QWidget*>(m_main);
    // Nothing restarts when the page is already up, so callers may call this after any flag change
    // without a second fade or a stolen focus.
    if (m_stack->currentWidget() == next)
        return;
    // The old page may still be fading in. Without this it would keep its partial opacity and come
    // back half transparent.
    m_stack->currentWidget()->setGraphicsEffect(nullptr);
    auto* effect = new QGraphicsOpacityEffect(next);
    // The new page is made fully transparent before it becomes current, so it does not flash at
    // full opacity. The fade starts after the switch because its ticks act on the current page.
    effect->setOpacity(0.0);
    next->setGraphicsEffect(effect);
    m_stack->setCurrentWidget(next);
    m_fade->forward(0.0);
    if (next == m_promo)
        m_promo->field()->setFocus();
    updateGeometry();
    if (auto* host = parentWidget()) {
        // The sheet's height follows its view.
        QResizeEvent resize(host->size(), host->size());
        // The size in the event is unchanged; the event is there to make the host lay the sheet
        // out again. sendEvent() delivers before it returns, so an event on the stack is enough.
        QCoreApplication::sendEvent(host, &resize);
    }
}

void GetCoinsModal::showPromo()
{
    m_showPromoCode = true;
    setPromoError(QString());
    updateView();
}

void GetCoinsModal::leavePromo()
{
    m_showPromoCode = false;
    m_promo->field()->clear();
    setPromoError(QString());
    updateView();
}

void GetCoinsModal::subscribe()
{
    // The sheet closes first; the paywall, when the opener has one, opens over the opener.
    const std::function<void()> showPaywall = onShowPaywall;
    // Closing may destroy the sheet and its members, so the callback was copied to a local first
    // and nothing of the sheet is used afterwards.
    closeSheet();
    if (showPaywall)
        showPaywall();
}

// Takes the product by value because a coroutine can outlast the reference its caller was given.
QCoro::Task<> GetCoinsModal::handlePurchase(CoinsProduct product)
{
    if (m_isPurchasing)
        co_return;
    mixpanelAnalytics().track(QStringLiteral("coin_purchase_initiated"),
        QVariantMap { { QStringLiteral("pack_id"), product.id }, { QStringLiteral("pack_name"), product.packName },
            { QStringLiteral("coins"), product.coins }, { QStringLiteral("price"), product.price },
            { QStringLiteral("current_balance"), m_currentBalance },
            { QStringLiteral("platform"), QStringLiteral("stripe") } });
    m_purchasingProductId = product.id;
    HapticFeedback::lightImpact();
    // The tap has already been tracked by now, so an attempt without a token still counts as
    // initiated.
    if (!token || token->isEmpty()) {
        m_purchasingProductId.clear();
        co_return;
    }
    co_await handleStripePurchase(std::move(product));
}

QCoro::Task<> GetCoinsModal::handleStripePurchase(CoinsProduct product)
{
    QPointer<GetCoinsModal> self(this);
    // Set before the first wait, so a second tap finds m_isPurchasing true and returns.
    setPurchasing(true, product.id);
    const QString url = co_await StripePaymentService::instance().purchaseCoins(product, *token);
    if (!self || !CoinsRoutes::isOnNavigator(self))
        co_return;
    // An empty address means there is no checkout to wait for, and the sheet stays on the page it
    // was on.
    if (!url.isEmpty())
        m_waitingForStripe = true;
    setPurchasing(false, QString());
    updateView();
}

QCoro::Task<> GetCoinsModal::refreshBalance()
{
    QPointer<GetCoinsModal> self(this);
    std::optional<QString> authToken = token;
    // The session's token is used for this request only; the sheet's own token stays empty.
    if (!authToken || authToken->isEmpty())
        authToken = co_await UserSession::instance().token();
    if (!self || !authToken || authToken->isEmpty())
        co_return;
    try {
        const Json reply = co_await CreditsService::getBalance(*authToken);
        if (!self || !CoinsRoutes::isOnNavigator(self))
            co_return;
        // The paid balance alone: the free coins that come with it are not added.
        setCurrentBalance(numberOr(reply, "current_balance", m_currentBalance));
        // A reply ends the waiting even when the balance has not changed. If it has no numeric
        // balance, the old one is kept and reported.
        m_waitingForStripe = false;
        updateView();
        if (onCoinsUpdated)
            onCoinsUpdated(m_currentBalance);
    } catch (...) {
        // A failed request leaves the balance and the waiting page as they were, so the user can
        // try again. No member is used here, because the sheet may be gone.
        qDebug().noquote() << "Error refreshing balance: " + exceptionText(std::current_exception());
    }
}

QCoro::Task<> GetCoinsModal::handlePromoRedeem()
{
    if (m_isRedeemingPromo)
        co_return;
    // Spaces around the code and its letter case do not matter: " save10 " is sent as "SAVE10".
    const QString code = m_promo->field()->text().trimmed().toUpper();
    if (code.isEmpty()) {
        setPromoError(QStringLiteral("Please enter a promo code"));
        co_return;
    }
    QPointer<GetCoinsModal> self(this);
    setRedeeming(true);
    setPromoError(QString());
    HapticFeedback::lightImpact();
    // Stays empty when the request throws, which is how the code below tells a failed request from
    // a reply that refuses the code.
    std::optional<Json> reply;
    QString failure;
    try {
        reply = co_await PromoApi::redeemPromoCode(code);
    } catch (...) {
        failure = promoFailureText(std::current_exception());
    }
    // Placed after the try block so that it covers both outcomes before any member is touched.
    if (!self || !CoinsRoutes::isOnNavigator(self))
        co_return;
    setRedeeming(false);
    if (!reply) {
        setPromoError(failure);
        co_return;
    }
    // A reply without the field counts as refused.
    if (WireJson::valueOr(*reply, "success", false) != true) {
        setPromoError(WireJson::textOr(*reply, { "message" }, QStringLiteral("Failed to redeem code")));
        co_return;
    }
    const double awarded = numberOr(*reply, "coins_awarded", 0.0);
    // Without a total in the reply, the award is added to the known balance: 50 and 25 awarded
    // give 75.
    const double newBalance = numberOr(*reply, "new_balance", m_currentBalance + awarded);
    mixpanelAnalytics().track(QStringLiteral("promo_code_redeemed"),
        QVariantMap { { QStringLiteral("code"), code }, { QStringLiteral("coins_awarded"), awarded },
            { QStringLiteral("new_balance"), newBalance } });
    setCurrentBalance(newBalance);
    m_promo->field()->clear();
    m_showPromoCode = false;
    updateView();
    if (onCoinsUpdated)
        onCoinsUpdated(newBalance);
    // The callback is the opener's code and may have closed and destroyed the sheet, which the
    // dialog needs as its context.
    if (!self)
        co_return;
    CoinsCelebrationDialog::show(this, awarded, newBalance);
}

void GetCoinsModal::paintEvent(QPaintEvent*)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const double radius = style.panelRadius;
    // The shape is taller than the widget by one radius, so its lower corners are cut off and only
    // the top looks rounded. At height 400 and radius 24 the lower curves start at 400.
    panel.addRoundedRect(QRectF(0, 0, width(), height() + radius), radius, radius);
    painter.fillPath(panel, style.panel);
}

void GetCoinsModal::mousePressEvent(QMouseEvent* event)
{
    // Screen coordinates, so the distance stays right even if the sheet itself moves under the
    // pointer.
    if (event->button() == Qt::LeftButton)
        m_dragStartY = event->globalPosition().y();
}

void GetCoinsModal::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging the sheet down closes it, also while a checkout is being created: only the close
    // button waits for that.
    if (m_dragStartY && event->globalPosition().y() - *m_dragStartY > kDragToClose) {
        // Cleared before closing, so one drag asks to close only once and no member is written
        // after the sheet may be gone. A press at 300 closes at 381, not at 380.
        m_dragStartY.reset();
        closeSheet();
    }
}

void GetCoinsModal::mouseReleaseEvent(QMouseEvent*)
{
    m_dragStartY.reset();
}
