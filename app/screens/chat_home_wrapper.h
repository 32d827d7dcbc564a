#pragma once

#include "app/widgets/placeholder_screen.h"

#include <optional>

// The signed-in main shell. Placeholder until the companion chat area builds it; until then it
// offers the way to the companion chat page, and a banned user sees the banned notice in its place.
class ChatHomeWrapper : public PlaceholderScreen {
public:
    explicit ChatHomeWrapper(std::optional<QString> sessionId = std::nullopt,
        std::optional<QString> initialMessage = std::nullopt, QWidget* parent = nullptr);

    const std::optional<QString> sessionId;
    const std::optional<QString> initialMessage;
};
