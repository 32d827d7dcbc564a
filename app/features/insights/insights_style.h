#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the session details and memories pages in the light or dark palette.
struct InsightsStyle {
    QColor background;
    QColor scrim;
    QColor headerIcon;
    TextStyle title;
    QColor accent;
    QColor accentSoft;
    TextStyle tab;
    TextStyle tabSelected;
    QColor tabTrack;
    TextStyle heading;
    TextStyle meta;
    TextStyle statLabel;
    TextStyle statValue;
    TextStyle cardTitle;
    TextStyle body;
    TextStyle waiting;
    TextStyle link;
    TextStyle small;
    QColor iconMuted;
    QColor badgeFill;
    QColor cardFill;
    QColor cardBorder;
    int cardRadius;
    QColor buttonText;
    QColor buttonDisabled;
    TextStyle buttonLabel;
    QColor userBubble;
    QColor userBubbleText;
    QColor replyBubble;
    QColor replyBubbleText;
    QColor chartLine;
    QColor chartGrid;
    TextStyle chartLabel;
    QColor error;
    QColor kept;
    QColor keptFill;
    QColor keptBorder;
    QColor neutralFill;
    QColor neutralBorder;
    TextStyle chip;
    QColor chipFill;
    int entryMs;
    // How far below its place the content starts, as a share of its height.
    double entrySlide;
    int collapseMs;
    int summaryCollapsedHeight;
    int takeawaysCollapsedHeight;
    int expandedMaxHeight;
    int chevronTurnMs;
    int possibleFadeMs;

    // The style of the palette in effect now.
    static const InsightsStyle& standard();
};
