#pragma once

#include "app/widgets/placeholder_screen.h"

#include <functional>
#include <optional>

// The subscription paywall. Placeholder until the coins and subscriptions area builds it.
class SubscriptionPaywallScreen : public PlaceholderScreen {
public:
    explicit SubscriptionPaywallScreen(std::function<void()> onSubscribed = {}, std::function<void()> onDismissed = {},
        std::optional<QString> contextMessage = std::nullopt, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Upgrade to Premium"), parent)
        , onSubscribed(std::move(onSubscribed))
        , onDismissed(std::move(onDismissed))
        , contextMessage(std::move(contextMessage))
    {
    }

    const std::function<void()> onSubscribed;
    const std::function<void()> onDismissed;
    const std::optional<QString> contextMessage;
};
