#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the intake questionnaire: its question pages on the brand magenta and the free-text
// page on a pale blue-to-white gradient (both the same at any hour), the photo step (it follows
// the theme's light and dark palettes) and its source sheet (white at any hour: whiteSheet()).
struct IntakeStyle {
    // ---- the magenta pages ----
    QColor page;
    QColor onPage;
    QColor onPageDim;
    QColor onPageFaint;
    int sidePadding;
    int headerHeight;
    int backIconSize;
    TextStyle title;
    TextStyle counter;
    QColor skipFill;
    TextStyle skipLabel;
    int skipHeight;
    int skipRadius;
    TextStyle info;
    int infoIconSize;
    QColor frostFill;
    QColor frostBorder;
    int frostRadius;
    int frostBlur;
    TextStyle cardHeading;
    QColor fieldFill;
    QColor fieldBorder;
    QColor fieldFocusBorder;
    int fieldRadius;
    int fieldHeight;
    TextStyle fieldText;
    QColor fieldPlaceholder;
    int dobBoxWidth;
    TextStyle hint;
    TextStyle error;
    QColor primaryFill;
    TextStyle primaryLabel;
    int primaryHeight;
    int primaryRadius;
    QColor savingVeil;

    // ---- single choice ----
    QColor tileFill;
    QColor tileBorder;
    QColor tileSelectedFill;
    TextStyle tileLabel;
    QColor tileSelectedText;
    int tileHeight;
    int tileRadius;
    int tileGap;
    int radioSize;

    // ---- searchable select ----
    TextStyle rowText;
    int rowHeight;
    QColor divider;

    // ---- the free-text page ----
    QColor questionTop;
    QColor questionBottom;
    QColor questionAccent;
    QColor questionIcon;
    TextStyle questionKicker;
    TextStyle questionTitle;
    TextStyle questionPrompt;
    TextStyle questionCounter;
    QColor progressTrack;
    QColor progressFill;
    QColor progressDot;
    QColor answerCard;
    QColor answerBorder;
    TextStyle answerText;
    QColor answerHint;
    QColor nextFill;
    TextStyle nextLabel;
    TextStyle saveSkipLabel;

    // ---- the photo step ----
    int avatarSize;
    int avatarRingSize;
    QColor avatarRing;
    QColor avatarFill;
    QColor avatarVeil;
    QColor badgeFill;
    QColor badgeIcon;
    TextStyle avatarCaption;
    TextStyle laterLabel;
    QColor uploadedSnack;
    QColor failedSnack;

    // ---- the source sheet ----
    QColor sheetFill;
    QColor sheetHandle;
    TextStyle sheetTitle;
    TextStyle entryTitle;
    TextStyle entrySubtitle;
    QColor entryIconTint;
    QColor entryIcon;
    int sheetRadius;

    // Built from the theme's palette of the moment.
    static IntakeStyle current();
    // current() for the photo step's source sheet, which stays white at every hour: its colours
    // are the day palette's.
    static IntakeStyle whiteSheet();
};
