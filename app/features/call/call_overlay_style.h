#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the call's two connection views: the connecting transition that fills the screen
// while a call is joined, and the reconnecting cover over a call whose connection is restored.
// Both are dark at any hour.
struct CallOverlayStyle {
    // ---- connecting ----
    QColor connectingPage;
    // The faint glow at the centre and the radius it fades out over.
    QColor glow;
    double glowRadius;
    QColor accent;
    // The emblem: the pulsing disc, the two rings that grow out of it, the badge in the middle.
    int emblemSize;
    int discSize;
    double pulseMin;
    double pulseMax;
    qint64 pulseMs;
    int ringStartSize;
    int ringEndSize;
    double ringWidth;
    double ringOpacity;
    qint64 ringCycleMs;
    int badgeSize;
    int badgeIconSize;
    QColor badgeIcon;
    TextStyle connectingTitle;
    TextStyle connectingSubtitle;
    int progressWidth;
    int progressHeight;
    QColor progressTrack;
    qint64 progressCycleMs;
    int emblemToTitle;
    int titleToSubtitle;
    int subtitleToProgress;
    qint64 fadeInMs;

    // ---- reconnecting ----
    QColor scrim;
    int sideMargin;
    int columnMaxWidth;
    int reconnectBadgeSize;
    QColor reconnectBadgeFill;
    QColor spinner;
    double spinnerWidth;
    qint64 spinnerTurnMs;
    int wifiIconSize;
    double reconnectPulseMin;
    double reconnectPulseMax;
    qint64 reconnectPulseMs;
    TextStyle headline;
    TextStyle help;
    QColor pillFill;
    int pillHeight;
    int pillPadding;
    int pillIconSize;
    int pillGap;
    TextStyle pillText;
    QColor endCallFill;
    int endCallHeight;
    int endCallRadius;
    int endCallIconSize;
    int endCallGap;
    TextStyle endCallLabel;
    int badgeToHeadline;
    int headlineToHelp;
    int helpToPill;
    int pillToEndCall;

    static const CallOverlayStyle& standard();
};
