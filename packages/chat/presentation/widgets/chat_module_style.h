#pragma once

#include <QColor>
#include <QString>

// The look of the chat module's screen, from the app theme's colour scheme: the user's bubbles
// in the scheme's primary colour, the companion's in its highest surface container.
struct ChatModuleStyle {
    QColor background;
    QColor accent;
    QColor appBar;
    QColor onAppBar;
    int appBarHeight;
    int appBarFontSize;
    QColor errorBanner;
    QColor errorIcon;
    QColor errorText;
    QColor inputRow;
    QColor inputRowShadow;

    QColor userBubble;
    QColor onUserBubble;
    QColor assistantBubble;
    QColor onAssistantBubble;
    // The thinking process under a reply: its toggle and its text.
    QColor userThinkingTitle;
    QColor userThinkingBody;
    QColor assistantThinking;
    QColor thinkingFill;
    int messageFontSize;
    int thinkingFontSize;
    double thinkingRadius;
    double bubbleRadius;
    // The bubble's corner nearest its sender.
    double ownCorner;

    // A label's style sheet: colour at the messages' text size.
    QString messageTextSheet(const QColor& colour) const;

    static const ChatModuleStyle& standard();
};
