#pragma once

#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>
#include <QList>

// The look of the call's shared views: glass bars and buttons, the top bar with its timer pill,
// the control clusters, the utility row, the connection banner and the audio-only view. They sit
// on video, so they are the same in light and dark.
struct CallViewsStyle {
    // ---- glass ----
    QColor glassBorder;
    double glassBorderWidth;
    QList<BoxShadow> glassShadow;

    // ---- top bar ----
    int topBarHeight;
    int topBarPadding;
    TextStyle title;
    TextStyle countText;
    int countRadius;
    int countPadding;
    QColor verified;
    int verifiedSize;
    QColor statusBadge;
    int statusBadgeRadius;
    int statusIconSize;
    int statusBadgePadding;
    // The timer pill.
    int pillHeight;
    int pillRadius;
    int pillPadding;
    int pillGap;
    int qualityDot;
    int pillIconSize;
    TextStyle pillText;
    QColor openFill;
    QColor criticalFill;
    QColor warningFill;
    QColor qualityGood;
    QColor qualityFair;
    QColor qualityPoor;
    QColor qualityLost;

    // ---- buttons ----
    int buttonSize;
    int buttonIconSize;
    int clusterRadius;
    int clusterPadding;
    int clusterGap;
    QColor buttonFill;
    QColor buttonIcon;
    QColor buttonIconInactive;
    QColor onColour;
    QColor chevronBorder;
    double chevronBorderWidth;
    QColor endCallFill;
    QColor utilityInactiveFill;
    QColor utilityInactiveIcon;
    int utilityLeftInset;
    qint64 toggleMs;
    // A button's icon giving way to another.
    qint64 iconSwitchMs;
    qint64 trayFadeMs;
    qint64 trayGrowMs;
    // The unread badge.
    QColor badgeFill;
    QColor badgeBorder;
    int badgeMinSize;
    int badgeRadius;
    int badgeBorderWidth;
    int badgeOutside;
    TextStyle badgeText;

    // ---- connection banner ----
    QColor bannerPoor;
    QColor bannerFair;
    int bannerRadius;
    int bannerPadding;
    int bannerIconSize;
    int bannerGap;
    TextStyle bannerText;

    // ---- audio-only call ----
    QColor audioPage;
    int avatarSize;
    QColor avatarBorder;
    int avatarBorderWidth;
    QColor initialsFill;
    TextStyle initials;
    TextStyle audioName;
    TextStyle audioElapsed;
    int audioButtonSize;
    int audioIconSize;
    QColor audioInactiveFill;
    TextStyle audioLabel;
    int audioLabelGap;
    int audioBottomInset;

    // ---- video tiles and layouts ----
    QColor tilePanel;
    int tileRadius; // grid tiles, thumbnails, split halves
    int smallTileRadius; // a small video tile
    QColor tileBorder;
    double tileBorderWidth;
    QColor speakerBorder;
    double speakerBorderWidth;
    QColor placeholderFill;
    TextStyle placeholderText;
    QColor micOffMark;
    QColor micBadgeFill;
    int micBadgeSize;
    int micBadgeInset;
    TextStyle tileName;
    QColor nameShade;
    int nameShadeHeight;
    TextStyle stripCaption;
    QColor statusIcon;
    int statusIconSizeLarge;
    int statusGap;
    TextStyle statusText;
    int layoutGap; // between tiles and around a grid
    int switchButtonSize;
    int switchIconSize;
    QColor switchButtonFill;
    QColor targetFill;
    QColor targetBorder;
    double targetBorderWidth;
    int targetRadius;
    QColor targetGlow;
    int minimizedSize;
    QColor layoutBackdrop;
    qint64 layoutFadeMs;
    // A tile that shows another person, the floating part opening or folding, and the split
    // halves turning between side by side and stacked.
    qint64 tileFadeMs;
    qint64 floatingFadeMs;
    qint64 arrangementFadeMs;

    // ---- reactions picker ----
    QColor pickerPanel;
    QColor pickerTileFill;
    TextStyle pickerTitle;
    int pickerRadius;
    int pickerInset;
    int pickerGap;
    int pickerTitleHeight;
    int pickerMaxWidth;
    double pickerEmojiPoints;

    // The long press of taps that take one.
    qint64 longPressMs;

    static const CallViewsStyle& standard();
};
