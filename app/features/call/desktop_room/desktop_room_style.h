#pragma once

#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the desktop room's own views: the connecting view over the loading meeting page and
// the error view. Both are dark at any hour.
struct DesktopRoomStyle {
    // ---- connecting ----
    QColor callBackground;
    QColor accent;
    double spinnerDiameter;
    double spinnerStroke;
    TextStyle connectingTitle;
    TextStyle connectingHint;
    int spinnerToTitle;
    int titleToHint;
    // ---- waiting for the partner (the connecting view's texts) ----
    int waitingIconSize;
    int waitingIconToText;

    // ---- error ----
    QColor errorBackground;
    QColor errorIcon;
    double errorIconSize;
    int errorMaxWidth;
    int errorPadding;
    TextStyle errorText;
    int iconToText;
    int textToButton;
    FilledButton::Style backButton;

    // ---- moderation banner ----
    QColor strikeWarning;
    QColor strikeSevere;
    QColor bannerText;
    TextStyle bannerMessage;
    TextStyle bannerStrikes;
    int bannerIconSize;
    int bannerPadding;
    int bannerGap;
    int bannerRadius;
    int bannerInset;

    // ---- layout of the call view ----
    int edgeInset;
    // Bottom of the heart and end pair above the screen's bottom, tray folded and opened.
    int heartColumnBottom;
    int heartColumnBottomExpanded;
    qint64 heartColumnMoveMs;
    // The coach and chat column: its right edge and its bottom.
    int chatColumnRight;
    int chatColumnBottom;
    int chatColumnGap;
    int icebreakerInset;
    int icebreakerTop;

    // ---- chat-history sheet ----
    QColor sheetBackground;
    QColor sheetHandle;
    QColor sheetDivider;
    QColor ownBubble;
    QColor partnerBubble;
    double sheetRadius;
    TextStyle sheetTitle;
    TextStyle sheetEmpty;
    TextStyle bubbleSender;
    TextStyle bubbleText;
    int bubbleRadius;
    int bubblePadding;
    int bubbleGap;
    // Of the sheet's width.
    double bubbleMaxShare;
    double sheetInitial;
    double sheetMinimum;
    double sheetMaximum;

    static const DesktopRoomStyle& standard();
};
