#pragma once

#include "app/widgets/placeholder_screen.h"

#include <functional>

// The profile page: the user's photo, names, stats and settings. onBack leaves it for the page
// shown before. Placeholder until the profile area builds it.
class MeScreen : public PlaceholderScreen {
public:
    explicit MeScreen(std::function<void()> onBack, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Profile"),
            QStringLiteral("Your photo, your details and your settings will be here."), parent)
        , onBack(std::move(onBack))
    {
    }

    const std::function<void()> onBack;
};
