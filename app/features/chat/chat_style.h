#pragma once

#include <QColor>

// The look of the companion's spoken reply: its text and the word being spoken.
struct ChatStyle {
    QColor replyText;
    QColor spokenWordHighlight;
    double replyLineHeight;
    double sentenceSpacing;

    static const ChatStyle& standard();
};
