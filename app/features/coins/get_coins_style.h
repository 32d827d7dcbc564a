#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the get-coins sheet and its celebration: a dark panel with rounded top corners,
// plain dark pack cards and one magenta-highlighted "Best Value" card, dark at any hour.
struct GetCoinsStyle {
    QColor panel;
    int panelRadius;
    int sidePadding;
    QColor handle;
    QColor accent;
    QColor accentTint;
    QColor coin;
    QColor foreground;
    QColor muted;
    QColor faint;
    QColor cardFill;
    QColor cardBorder;
    QColor highlightFill;
    int cardHeight;
    int cardRadius;
    int cardSpacing;
    int tileSize;
    QColor tileFill;
    QColor priceFill;
    QColor error;
    QColor errorBorder;
    QColor fieldFill;
    QColor fieldBorder;
    int iconCircle;
    int iconSize;
    int closeButton;
    int buttonHeight;
    int buttonRadius;
    double dimmedOpacity;
    qint64 fadeMs;
    TextStyle title;
    TextStyle body;
    TextStyle chip;
    TextStyle packName;
    TextStyle packDetail;
    TextStyle tileCount;
    TextStyle price;
    TextStyle footnote;
    TextStyle link;
    TextStyle bannerTitle;
    TextStyle bannerSubtitle;
    TextStyle field;
    TextStyle button;
    TextStyle errorText;
    // The celebration dialog.
    QColor celebrationCard;
    QColor scrim;
    int celebrationMargin;
    TextStyle countUp;
    TextStyle celebrationLabel;

    static const GetCoinsStyle& standard();
};
