#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of a conversation, for the palette of the hour: the page, the header and input bars,
// the bubbles with their time labels, avatars and reaction chips, and the event cards.
struct DmChatStyle {
    QColor page;
    // Over the page and its glow: the theme's readability scrim (clear by day).
    QColor scrim;
    QColor bar;
    QColor barLine;
    QColor icon;
    QColor accent; // the brand's magenta
    QColor accentLight; // the brand gradient's other end
    QColor ownBubbleEnd; // the own bubble's gradient end, deep enough for its white text
    QColor onAccent;
    TextStyle title;
    TextStyle subtitle;
    TextStyle notice;

    // The list.
    int sideMargin;
    int rowGap;
    int timeLabelHeight;
    TextStyle timeLabel;
    int avatarSize;
    int avatarGap;
    QColor avatarFill;
    TextStyle avatarInitial;
    int otherSideMargin;
    int bubbleRadius;
    int bubbleTailRadius;
    int bubblePadH;
    int bubblePadV;
    TextStyle ownText;
    TextStyle otherText;
    QColor otherFill;
    QColor otherBorder;
    QColor ownShadow;
    TextStyle editedMark;
    QColor ownEditedMark;

    // Reaction chips.
    int chipHeight;
    int chipPadH;
    int chipGap;
    QColor chipFill;
    QColor chipBorder;
    QColor chipMineFill;
    TextStyle chipCount;

    // Event cards.
    int cardWidth;
    int cardRadius;
    int cardPad;
    QColor cardFill;
    QColor cardBorder;
    TextStyle cardTitle;
    TextStyle cardLine;
    TextStyle cardNote;
    QColor callMissed;
    QColor callAnswered;
    QColor partyFrom;
    QColor partyTo;
    QColor endedFrom;
    QColor endedTo;
    QColor clipFrom;
    QColor clipTo;
    TextStyle onCardTitle;
    TextStyle onCardLine;
    TextStyle onCardNote;
    int buttonHeight;
    int buttonRadius;
    TextStyle buttonLabel;
    int thumbnailHeight;
    QColor thumbnailPanel;
    double thumbnailRadius;
    QColor badgeFill;
    TextStyle badgeText;
    QColor approved;
    QColor declined;
    QColor approvedSnack;
    QColor plainSnack;

    // Search and input.
    QColor fieldFill;
    QColor fieldBorder;
    TextStyle fieldText;
    QColor hint;
    int fieldRadius;
    int actionButtonSize;
    TextStyle emptyTitle;
    TextStyle emptyLine;

    // The long-press sheet and the reaction picker.
    QColor sheet;
    QColor sheetHandle;
    TextStyle sheetEntry;
    QColor barrier;
    QColor pickerPanel;
    int pickerRadius;
    double emojiSize;

    // Built for the palette of the hour.
    static DmChatStyle current();
};
