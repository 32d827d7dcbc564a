#pragma once

#include "app/widgets/placeholder_screen.h"

// The invitation to switch on notifications after sign-up's intake. Placeholder until the
// onboarding's notification step is built.
class NotificationPermissionScreen : public PlaceholderScreen {
public:
    explicit NotificationPermissionScreen(bool fromOnboarding = false, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Notifications"), parent)
        , fromOnboarding(fromOnboarding)
    {
    }

    const bool fromOnboarding;
};
