#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the username change screen in the light or dark palette: the page, the field with
// its focus border by status, the status line's colours and the magenta confirm button.
struct UsernameChangeStyle {
    QColor background;
    QColor headerIcon;
    TextStyle title;
    TextStyle label;
    TextStyle currentHandle;
    QColor fieldFill;
    QColor fieldBorder;
    QColor focusBorder;
    QColor availableBorder;
    QColor takenBorder;
    int fieldRadius;
    int fieldHeight;
    TextStyle fieldText;
    QColor hint;
    QColor prefix;
    TextStyle statusText;
    int statusIconSize;
    QColor statusSame;
    QColor statusShort;
    QColor statusChecking;
    QColor statusAvailable;
    QColor statusTaken;
    QColor statusError;
    QColor buttonStart;
    QColor buttonEnd;
    QColor buttonDisabled;
    QColor buttonGlow;
    TextStyle buttonLabel;
    int buttonHeight;
    int buttonRadius;
    int transitionMs;
    int maxContentWidth;

    // The style of the palette in effect now.
    static const UsernameChangeStyle& standard();
};
