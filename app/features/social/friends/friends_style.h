#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the friends screen and its profile sheet, for the palette of the hour.
struct FriendsStyle {
    QColor page;
    QColor scrim; // over the glow at night
    QColor icon;
    QColor brand;
    QColor onBrand;
    QColor newDot;
    QColor urgent;
    QColor success;
    QColor danger;
    QColor allowance;
    QColor muted;
    QColor cardFill;
    QColor cardBorder;
    QColor fieldFill;
    QColor fieldBorder;
    QColor hint;
    QColor divider;
    QColor tertiary;
    QColor avatarFill;
    QColor sheet;
    QColor handle;
    TextStyle title;
    TextStyle heading;
    TextStyle name;
    TextStyle secondary;
    TextStyle pill;
    TextStyle button;
    TextStyle chip;
    TextStyle empty;
    TextStyle sheetName;
    int headerHeight;
    int fieldHeight;
    int avatar;
    int radius;
    int buttonHeight;
    int enterMs;
    double enterSlide;
    // How far a pull over the top of a tab goes before it reloads the tab.
    int pullThreshold;

    static FriendsStyle current();
};
