#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the ringing screen of a call placed to a friend (the same in light and dark: it
// fills the window on near-black).
struct OutgoingCallStyle {
    QColor page;
    int avatarSize;
    QColor initialsFill;
    TextStyle initials;
    TextStyle name;
    TextStyle status;
    int avatarToName;
    int nameToStatus;
    int endButtonSize;
    QColor endButtonFill;
    QColor endButtonIcon;
    TextStyle endLabel;
    int endButtonBottom;
    double pulseMin;
    double pulseMax;
    qint64 pulseMs;

    static OutgoingCallStyle standard();
};
