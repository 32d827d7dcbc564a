/*
 * Opens the subscription paywall and turns the way it closes into one result.
 * presentUpgradePaywall checks the feature flag and the calling widget, picks a message with
 * contextMessage, pushes the page and waits for the push to complete. The page's two callbacks
 * record the outcome in a shared request, which the coroutine reads once it resumes.
 */
#include "app/features/coins/paywall_presenter.h"

#include "app/config/feature_flags.h"
#include "app/core/navigation/navigator.h"
#include "app/features/coins/subscription_paywall_screen.h"

#include <QDebug>

#include <memory>
#include <optional>

// Matching is exact and case-sensitive; any other source, including the "unknown" used when
// properties has none, gets the general line.
QString PaywallPresenter::contextMessage(const QString& source)
{
    if (source == QLatin1String("chat_topics"))
        return QStringLiteral("Unlock all conversation starters");
    if (source == QLatin1String("side_nav") || source == QLatin1String("profile"))
        return QStringLiteral("Upgrade your experience");
    if (source == QLatin1String("extension_modal"))
        return QStringLiteral("Subscribe for unlimited extensions");
    if (source == QLatin1String("friend_request"))
        return QStringLiteral("Get more friend requests each month");
    return QStringLiteral("Unlock premium features");
}

QCoro::Task<PaywallRequestResult> PaywallPresenter::presentUpgradePaywall(
    QPointer<QWidget> context, QVariantMap properties)
{
    if (!FeatureFlags::isMonetizationFullUiEnabled()) {
        qDebug() << "PaywallPresenter: Upgrade paywall blocked (monetization_full_ui disabled)";
        co_return PaywallRequestResult::unavailable;
    }
    const QString message
        = contextMessage(properties.value(QStringLiteral("source"), QStringLiteral("unknown")).toString());
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) {
        qDebug() << "PaywallPresenter: context is no longer mounted";
        co_return PaywallRequestResult::unavailable;
    }
    // The first report wins; a page closed without one was dismissed. A subscription closes it.
    struct Request {
        std::optional<PaywallRequestResult> outcome;
        QPointer<Navigator> navigator;
        QPointer<QWidget> page;
    };
    // Shared by both callbacks and this coroutine, so it stays alive for whichever of them
    // finishes last.
    auto request = std::make_shared<Request>();
    request->navigator = navigator;
    auto* paywall = new SubscriptionPaywallScreen(
        [request] {
            if (request->outcome)
                return;
            // Recorded before the pop, so a dismissal reported while the page closes finds an
            // outcome and cannot replace it.
            request->outcome = PaywallRequestResult::subscribed;
            // Pops only while the paywall is the current screen; otherwise the pop would close a
            // different page.
            if (request->navigator && request->page && request->navigator->currentScreen() == request->page)
                request->navigator->pop();
        },
        [request] {
            if (!request->outcome)
                request->outcome = PaywallRequestResult::dismissed;
        },
        message);
    // Filled in afterwards because the callbacks need the request before the page exists; the
    // guarded pointer turns null once the page is destroyed.
    request->page = paywall;
    const RouteSettings settings { QStringLiteral("SubscriptionPaywallScreen"), {} };
    co_await navigator->push(paywall, settings);
    co_return request->outcome.value_or(PaywallRequestResult::dismissed);
}
