#pragma once

#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the desktop room's own views: the connecting view over the loading meeting page and
// the error view. Both are dark at any hour.
struct DesktopRoomStyle {
    // ---- connecting ----
    QColor callBackground;
    QColor accent;
    double spinnerDiameter;
    double spinnerStroke;
    TextStyle connectingTitle;
    TextStyle connectingHint;
    int spinnerToTitle;
    int titleToHint;

    // ---- error ----
    QColor errorBackground;
    QColor errorIcon;
    double errorIconSize;
    int errorMaxWidth;
    int errorPadding;
    TextStyle errorText;
    int iconToText;
    int textToButton;
    FilledButton::Style backButton;

    static const DesktopRoomStyle& standard();
};
