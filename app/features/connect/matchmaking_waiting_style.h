#pragma once

#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QMargins>

// The look of the matchmaking waiting screen's plain views and of its requeue notice: the
// theme's page with one centred column of a headline, a detail line and up to two buttons. Built
// anew from the theme each time, so a view built after dark follows the evening palette.
struct MatchmakingWaitingStyle {
    QColor page;
    QMargins pagePadding;
    int columnWidth;
    int spacing;
    int buttonGap;
    TextStyle headline;
    TextStyle detail;
    FilledButton::Style primaryButton;
    FilledButton::Style secondaryButton;

    // ---- the requeue notice ----
    QColor noticeCard;
    QColor noticeBorder;
    int noticeRadius;
    QMargins noticePadding;
    int noticeWidth;
    // How far above the screen's centre the card sits.
    int noticeLift;
    QColor noticeIcon;
    int noticeIconSize;
    int noticeGap;
    TextStyle noticeText;
    qint64 noticeEnterMs;
    // The share of its height the card slides down from.
    double noticeSlide;

    // ---- the searching view ----
    QColor brand;
    QColor brandLight;
    QColor darkMagenta;
    QColor particleTint;
    QColor particleLight;
    QColor scrim;
    double glowTopRight;
    double glowBottomLeft;
    // The animated glow's strength: the theme's top-right glow over its own 0.25.
    double glowStrength;
    int radarSize;
    int radarDisc;
    TextStyle tip;
    qint64 tipSlideMs;
    // The share of its height the next tip rises from.
    double tipSlide;
    QColor chipFill;
    QColor chipBorder;
    TextStyle chipText;
    int chipHeight;
    TextStyle statCount;
    TextStyle statLabel;
    QColor avatarRing;
    qint64 countFadeMs;
    int closeDiameter;
    QColor closeFill;
    QColor closeIcon;
    FilledButton::Style cancelButton;
    QColor cancelBorder;

    // ---- time-out, error and idle check ----
    QColor alarm;
    int promptDisc;
    FilledButton::Style gradientButton;
    FilledButton::Style textButton;

    // ---- the match views ----
    qint64 crossFadeMs;
    QColor white;
    QColor black;
    QColor frostedPill;
    QColor frostedBorder;
    QColor onPhoto;
    TextStyle previewName;
    TextStyle previewChip;
    TextStyle previewPill;
    TextStyle cardLabel;
    QColor cardShadow;
    QColor peepCard;
    QColor deepMagenta;
    QColor pink;
    QColor pinkAccent;
    QColor skipGrey;
    QColor skipGreyLight;
    QColor accept;
    QColor urgent;
    QColor photoPlaceholderTop;
    QColor photoPlaceholderBottom;
    QColor peepAmber;
    QColor studyPurple;
    QColor studyPurpleDeep;
    QColor coral;
    QColor crimson;
    QColor groupTeal;
    QColor cardFill;
    QColor cardBorder;
    QColor trackFill;
    TextStyle viewTitle;
    TextStyle viewBody;
    TextStyle viewCaption;
    FilledButton::Style pillButton;

    static MatchmakingWaitingStyle current();
};
