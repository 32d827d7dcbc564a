#pragma once

#include <QColor>

// The look of the native room's dialogs and of its refund dialog: round badges tinted by what the
// dialog says, the grey pill of the end-of-round dialog, the connection heart, and the refund
// card in the app's light and dark palettes.
struct CallModalStyle {
    QColor accent;
    int badgeSize;
    int badgeIconSize;
    QColor accentBadge;
    QColor greyBadge;
    QColor greyIcon;
    QColor orange;
    QColor orangeBadge;
    double ringWidth;

    QColor pillFill;
    QColor pillText;
    int pillHeight;
    int pillIconSize;
    int pillFontSize;

    // The connection heart: its glow, disc, small hearts and how far they rise.
    int heartBoxSize;
    QColor heartGlow;
    QColor heartDisc;
    int heartSize;
    int smallHeartSize;
    int smallerHeartSize;
    QColor smallerHeart;
    double smallHeartRise;
    double smallerHeartRise;
    qint64 heartAnimationMs;
    // The small hearts appear over the last 70 % of the animation.
    double heartDelay;

    // The refund dialog: light and dark.
    QColor refundCardLight;
    QColor refundCardDark;
    QColor refundBorderDark;
    QColor refundShadowLight;
    QColor refundTitleLight;
    QColor refundTitleDark;
    QColor refundTextLight;
    QColor refundTextDark;
    QColor refundPill;
    QColor coinGold;
    QColor refundSecondaryLight;
    QColor refundSecondaryDark;
    int refundWidth;
    int refundRadius;

    static const CallModalStyle& standard();
};
