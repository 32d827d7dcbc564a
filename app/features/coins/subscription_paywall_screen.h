#pragma once

#include "app/features/coins/paywall_view.h"
#include "app/utils/wire_json.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AnimationController;
class QGraphicsOpacityEffect;

// The full-screen page that sells the Basic and Pro plans: a user without a plan picks one and
// checks out in the browser, then confirms with "I've completed checkout"; a subscriber sees the
// current plan and reaches the billing portal. It closes itself after a confirmed subscription
// (onSubscribed) or by its close button (onDismissed), removing only its own page. A page closed
// while a request runs shows nothing more.
class SubscriptionPaywallScreen : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionPaywallScreen(std::function<void()> onSubscribed = {}, std::function<void()> onDismissed = {},
        std::optional<QString> contextMessage = std::nullopt, QWidget* parent = nullptr);
    ~SubscriptionPaywallScreen() override;

    const std::function<void()> onSubscribed;
    const std::function<void()> onDismissed;
    const std::optional<QString> contextMessage;

    // The tier of a backend plan name (absent: free).
    static SubscriptionTier tierForPlanType(const Json& planType);

    PaywallView* view() const { return m_view; }
    const PaywallState& state() const { return m_state; }
    bool isCheckingSubscription() const { return m_isCheckingSubscription; }

private:
    QCoro::Task<> loadCurrentSubscription();
    void selectTier(SubscriptionTier tier);
    QCoro::Task<> handleSubscribe();
    QCoro::Task<> handleRefreshSubscription();
    QCoro::Task<> showSuccessAndClose(SubscriptionTier tier);
    QCoro::Task<> openStripeBillingPortal();
    void handleClose();
    // Removes this page when it is the top route.
    void closePage(bool result);
    void changeState(const std::function<void(PaywallState&)>& change);

    PaywallState m_state;
    PaywallView* m_view = nullptr;
    QGraphicsOpacityEffect* m_fadeEffect = nullptr;
    AnimationController* m_fadeController = nullptr;
    bool m_isCheckingSubscription = false;
};
