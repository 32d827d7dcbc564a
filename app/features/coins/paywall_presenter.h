#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <QCoro/QCoroTask>

// How one request to show the paywall ended.
enum class PaywallRequestResult {
    // No page was shown: the paid plans are switched off, or the calling screen is gone.
    unavailable,
    // The page was closed without a confirmed subscription.
    dismissed,
    // The user subscribed.
    subscribed,
};

// The gated way into the subscription paywall.
class PaywallPresenter {
public:
    // Pushes the paywall on context's navigator, with the message for properties' "source", and
    // completes when the page has closed. Unavailable while the flag "monetization_full_ui" is off
    // or when context is gone.
    static QCoro::Task<PaywallRequestResult> presentUpgradePaywall(QPointer<QWidget> context, QVariantMap properties);

    // The line the paywall shows for a caller's source.
    static QString contextMessage(const QString& source);
};
