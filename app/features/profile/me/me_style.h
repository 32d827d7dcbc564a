#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the profile page, by day and by night: the hero card with its photo, pills and
// badge, the glass cards of rows, the coin tiles and the sign-out button.
struct MeStyle {
    QColor page;
    QColor scrim;
    TextStyle title;
    QColor headerIcon;
    int pagePadding;
    int sectionGap;

    // The hero card: 55 % of the page's height, within these bounds.
    double heroShare;
    int heroMinHeight;
    int heroMaxHeight;
    double heroRadius;
    QColor heroLoading;
    QColor placeholderTop;
    QColor placeholderBottom;
    QColor placeholderIcon;
    QColor heroShade;
    TextStyle heroName;
    QColor premiumFill;
    TextStyle premiumText;
    QColor editFill;
    QColor editBorder;
    TextStyle editText;
    QColor pillFill;
    QColor pillBorder;
    TextStyle pillCount;
    TextStyle pillLabel;

    // The cards of rows.
    int cardPadding;
    double cardRadius;
    TextStyle cardTitle;
    TextStyle rowTitle;
    TextStyle rowSubtitle;
    QColor rowIcon;
    QColor rowIconTile;
    QColor chevron;
    QColor divider;
    QColor rowPressed;
    QColor badgeFill;
    TextStyle badgeText;

    // The coin figures.
    QColor tileFill;
    QColor tileBorder;
    double tileRadius;
    QColor walletIcon;
    QColor freeIcon;
    TextStyle tileValue;
    TextStyle tileLabel;
    QColor resetIcon;
    TextStyle resetText;
    QColor getMoreFill;
    TextStyle getMoreText;

    // Sign-out.
    QColor signOutAccent;
    QColor signOutFill;
    QColor signOutBorder;
    TextStyle signOutText;

    // Built from the theme of the moment.
    static MeStyle current();
};
