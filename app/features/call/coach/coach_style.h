#pragma once

#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QList>

// The look of the in-call coach: its card, the upgrade card and the switch. They sit on the call's
// video, so they are the same in light and dark.
struct CoachStyle {
    // ---- card ----
    QColor cardFill;
    QColor cardBorder;
    double cardBorderWidth;
    int cardRadius;
    QList<BoxShadow> cardShadow;
    int cardShadowMargin; // room left around the card for its shadow
    int cardPadding;
    int cardMaxWidth;
    int headerGap; // between the header row and the text
    int iconBox;
    int iconBoxRadius;
    QColor iconBoxFill;
    int iconSize;
    QColor accent;
    int labelGap;
    TextStyle label;
    TextStyle body;
    // The "n left" pill.
    QColor pillPlenty;
    QColor pillLow;
    double pillFillOpacity;
    TextStyle pillText;
    int pillHeight;
    int pillPadding;

    // ---- upgrade card ----
    int buttonHeight;
    int buttonPadding;
    int buttonIconSize;
    int buttonGap;
    TextStyle buttonText;
    QColor buttonTextColour;

    // ---- switch ----
    int switchSize;
    int switchLogoSize;
    QColor switchActiveFill;
    QColor switchLogo;
    QColor switchLogoAccentActive;
    QColor switchLogoAccentIdle;
    int switchInset; // from the room's left edge and above its bottom

    static const CoachStyle& standard();
};
