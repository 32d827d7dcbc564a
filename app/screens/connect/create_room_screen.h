#pragma once

#include "app/widgets/placeholder_screen.h"

// Opens a public group room for a community. Placeholder until the Connect area builds it.
class CreateRoomScreen : public PlaceholderScreen {
public:
    explicit CreateRoomScreen(QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Create Group"), parent)
    {
    }
};
