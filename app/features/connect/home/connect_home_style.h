#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the Connect tab: the dark page behind the selfie with its gradient, the phase
// content (intention cards, action cards, the two group buttons), the photo sheet and the
// guidelines dialog. The tab is dark whatever the time of day: it lies over the camera.
struct ConnectHomeStyle {
    QColor page;
    QColor gradientTop;
    QColor gradientBottom;
    QColor placeholderIcon;
    int placeholderIconSize;
    TextStyle placeholderText;
    QColor spinner;
    int sideMargin;
    int bottomMargin;
    int contentSlide; // share of the content's height, in hundredths, it slides up from

    TextStyle title;
    TextStyle subtitle;
    QColor chipFill;
    QColor chipBorder;

    // Intention cards.
    int cardHeight;
    int selectedCardHeight;
    int cardRadius;
    int cardSpacing;
    QColor cardFill;
    QColor cardBorder;
    QColor selectedFill;
    QColor selectedBorder;
    TextStyle cardName;
    TextStyle selectedName;

    // Action cards and group buttons.
    int actionHeight;
    int actionRadius;
    TextStyle actionTitle;
    TextStyle actionSubtitle;
    QColor chevron;
    double busyOpacity;
    int buttonHeight;
    TextStyle buttonLabel;

    // Sheets and dialogs.
    QColor sheetBarrier;
    QColor guidelinesBarrier;
    QColor sheetPanel;
    QColor sheetHandle;
    int sheetRadius;
    TextStyle sheetTitle;
    QColor primaryFill;
    QColor primaryText;
    QColor outline;
    QColor snackFailure;
    QColor snackText;
    TextStyle guidelinesTitle;
    TextStyle guidelinesLine;
    TextStyle guidelineText;
    QColor guidelineTile;

    // The verse in the top bar and its sheet.
    TextStyle verseText;
    TextStyle verseLink;
    QColor verseIcon;
    QColor navyPanel;
    TextStyle sheetBody;
    TextStyle sheetReference;

    // The match-mode and how-it-works sheets.
    QColor frostedPanel;
    QColor optionFill;
    TextStyle optionTitle;
    TextStyle optionSubtitle;
    QColor stepTile;
    QColor stepIcon;
    // The fixed accent of the preferences sheet and the pickers.
    QColor accent;

    static const ConnectHomeStyle& standard();
};
