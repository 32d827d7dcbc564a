#pragma once

#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the companion chat page: the page, the user's and the companion's bubbles, the
// failed and pending states and the input bar. Light by day, dark from 20:00 (read anew each call).
struct ChatHomeStyle {
    QColor page;
    QColor userBubble;
    TextStyle userText;
    QColor companionBubble;
    QColor companionBorder;
    TextStyle companionText;
    TextStyle pendingText;
    TextStyle failedText;
    TextStyle retryText;
    TextStyle title;
    double bubbleRadius;
    double bubblePadding;
    double bubbleSpacing;
    double bubbleWidthShare;
    int sideMargin;
    QColor inputFill;
    QColor inputBorder;
    TextStyle inputText;
    QColor inputHint;
    double inputRadius;
    QColor icon;
    QColor iconActive;
    FilledButton::Style sendButton;

    static ChatHomeStyle current();
};
