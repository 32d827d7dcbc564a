#pragma once

#include "app/widgets/placeholder_screen.h"

// The reels feed: clips of past calls, one at a time. Placeholder until the results area builds it.
class ReelsFeedScreen : public PlaceholderScreen {
public:
    explicit ReelsFeedScreen(bool isActive, QWidget* parent = nullptr)
        : PlaceholderScreen(
            QStringLiteral("Reels"), QStringLiteral("Clips from your past calls will play here."), parent)
        , isActive(isActive)
    {
    }

    const bool isActive;
};
