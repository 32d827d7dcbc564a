#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the pages after a call (the results page, the conversation tab, the reflection
// card, the insight cards), read from the theme for the current palette.
struct ResultsStyle {
    QColor brand;
    QColor brandLight;
    QColor textPrimary;
    QColor textSecondary;
    QColor cardBg;
    QColor cardBorder;
    QColor green;
    QColor blue;
    QColor amber;
    QColor amberText;
    QColor red;
    QColor indigo;
    QColor bulletIndigo;
    QColor neutralBadge;
    QColor veil; // over the glow in the dark palette
    QColor snackText;
    double badgeTintOpacity;
    double chipTintOpacity;
    int cardRadius;
    int cardPadding;
    int cardGap;
    int chipRadius;
    int chipSpacing;
    int buttonHeight;
    int buttonRadius;
    int avatarSize;
    TextStyle headline;
    TextStyle cardEmoji;
    TextStyle cardTitle;
    TextStyle body;
    TextStyle bodyMedium;
    TextStyle italic;
    TextStyle secondary;
    TextStyle label;
    TextStyle chip;
    TextStyle badge;
    TextStyle button;
    TextStyle pill;
    TextStyle sessionValue;
    TextStyle sessionValueSmall;
    TextStyle sessionLabel;
    TextStyle avatarInitial;

    // The style of the palette in use now.
    static ResultsStyle standard();
};
