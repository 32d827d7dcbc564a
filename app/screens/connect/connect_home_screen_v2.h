#pragma once

#include "app/widgets/placeholder_screen.h"

// The Connect tab. Placeholder until the Connect area builds it.
class ConnectHomeScreenV2 : public PlaceholderScreen {
public:
    explicit ConnectHomeScreenV2(bool isActive, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Connect"),
            QStringLiteral("Meet new people in short video calls: pick an intention and start here."), parent)
        , isActive(isActive)
    {
    }

    const bool isActive;
};
