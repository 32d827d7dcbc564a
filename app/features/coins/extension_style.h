#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the time-extension sheet and the success overlay over a call. The sheet follows
// the app's light or dark palette; the thresholds, prices and states keep their own colours in
// both. The overlay's card is white with dark text in both.
struct ExtensionStyle {
    QColor panel;
    // The call behind the panel shows through it blurred by this much (none when 0).
    double panelBlurSigma;
    QColor handle;
    int panelRadius;
    int sidePadding;
    int spacing;
    QColor foreground;
    QColor muted;
    QColor tileFill;
    QColor tileBorder;
    QColor iconFill;
    int tileHeight;
    int tileRadius;
    int tileIcon;
    QColor accent;
    QColor accentTint;
    QColor urgent;
    QColor coin;
    QColor priceShort;
    QColor free;
    QColor freeTint;
    QColor endCall;
    QColor badgeFill;
    QColor switchBorder;
    QColor cardFill;
    int ringSize;
    int smallRingSize;
    int ringStroke;
    int iconCircle;
    int buttonHeight;
    int buttonRadius;
    qint64 successPopMs;
    TextStyle title;
    TextStyle subtitle;
    TextStyle time;
    TextStyle tileLabel;
    TextStyle badge;
    TextStyle price;
    TextStyle pill;
    TextStyle body;
    TextStyle small;
    TextStyle link;
    TextStyle button;
    // The success overlay.
    QColor scrim;
    QColor overlayCard;
    QColor overlayShadow;
    QColor overlayTitleColor;
    QColor overlaySubtitleColor;
    QColor overlayHint;
    QColor white;
    int overlayRadius;
    int overlayDisc;
    int overlayCardWidth;
    qint64 overlayFadeMs;
    qint64 overlayCardMs;
    qint64 overlayDiscMs;
    TextStyle overlayTitle;
    TextStyle overlaySubtitle;
    TextStyle overlayFootnote;

    // The look for the app's current palette.
    static const ExtensionStyle& current();
    static const ExtensionStyle& forTheme(bool dark);
};
