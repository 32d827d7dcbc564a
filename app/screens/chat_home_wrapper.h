#pragma once

#include "app/features/account/ban_gate.h"
#include "app/widgets/placeholder_screen.h"

#include <optional>

// The signed-in main shell. Placeholder until the companion chat area builds it; a banned user
// sees the banned notice in its place.
class ChatHomeWrapper : public PlaceholderScreen {
public:
    explicit ChatHomeWrapper(std::optional<QString> sessionId = std::nullopt,
        std::optional<QString> initialMessage = std::nullopt, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Talvio"), parent)
        , sessionId(std::move(sessionId))
        , initialMessage(std::move(initialMessage))
    {
        BanGate::attach(this);
    }

    const std::optional<QString> sessionId;
    const std::optional<QString> initialMessage;
};
