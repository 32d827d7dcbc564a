#pragma once

#include "app/widgets/placeholder_screen.h"

// What the companion remembers about the user, drawn as a graph. Placeholder until the profile
// area builds it.
class MemoryGraphScreen : public PlaceholderScreen {
public:
    explicit MemoryGraphScreen(QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Memories"),
            QStringLiteral("What Talvio remembers from your conversations will be shown here."), parent)
    {
    }
};
