#pragma once

#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QList>

// The look of the companion chat page: the brand body, the bubbles and their states, the header
// rows, the bottom bars, the sheets and the loading overlay. The page keeps the brand's colours by
// day and by night: the body stays the brand magenta and the sheets turn dark at night (read anew
// each call).
struct ChatHomeStyle {
    // Page and list.
    QColor body;
    double sideMargin;
    double listTop;
    double listBottom;
    double rowSpacing;
    double bubbleWidthShare;
    double bubbleRadius;
    double bubblePadding;
    // Header row of a companion run.
    TextStyle headerName;
    double headerHeight;
    double headerLogoSize;
    double speakerSize;
    QColor speakerIcon;
    // The user's bubble.
    QColor userStart;
    QColor userEnd;
    QColor userRim;
    TextStyle userText;
    TextStyle timeText;
    double imageMaxHeight;
    double brokenImageHeight;
    QColor brokenImageFill;
    // The companion's bubble and its states.
    QColor companionBubble;
    QColor companionBorder;
    QList<BoxShadow> companionShadow;
    TextStyle companionText;
    QColor processingSpinner;
    TextStyle processingText;
    TextStyle failedText;
    QColor retryColor;
    QColor retryGround;
    TextStyle retryText;
    QColor workingFill;
    QColor workingBorder;
    QColor workingDot;
    TextStyle workingText;
    // Empty state.
    double emptyLogoSize;
    // Bottom bars.
    QColor accent;
    QColor barButtonFill;
    QColor micRecording;
    QColor micTranscribing;
    QColor micIdleGlow;
    QColor onAccent;
    QColor inputCard;
    TextStyle inputText;
    QColor inputHint;
    TextStyle attachedText;
    QColor attachedIcon;
    // Sheets.
    QColor sheetBg;
    QColor sheetHandle;
    QColor divider;
    TextStyle sheetTitle;
    TextStyle sheetItem;
    TextStyle sheetItemSubtitle;
    QColor sheetIcon;
    QColor sheetDisabled;
    QColor optionCardFill;
    TextStyle optionLabel;
    TextStyle infoTitle;
    TextStyle infoText;
    // The session-loading overlay.
    QColor overlayTop;
    QColor overlayBottom;
    QColor overlayDisc;
    TextStyle overlayTitle;
    TextStyle overlayText;
    // A save the backend refused (the response pace card).
    QColor failureText;
    // The shell's way into the chat until the shell opens it itself.
    FilledButton::Style sendButton;

    static ChatHomeStyle current();
    // current() for a sheet that stays white at every hour (the info and photo sheets): its
    // colours are the day palette's.
    static ChatHomeStyle whiteSheet();
};
