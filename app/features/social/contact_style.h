#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QColor>

// The look of the contact screens (the profile and the contact list), for the palette of the hour.
struct ContactStyle {
    QColor page;
    QColor icon;
    QColor accent; // the brand's magenta: avatar rings, the message button
    QColor accentLight;
    QColor onAccent;
    QColor favourite;
    QColor danger;
    QColor glassFill;
    QColor glassBorder;
    QColor sectionFill;
    QColor sectionBorder;
    QColor divider;
    QColor chevron;
    QColor avatarFill;
    QColor barrier;
    QColor fieldFill;
    QColor fieldBorder;
    QColor hint;
    TextStyle title;
    TextStyle name;
    TextStyle sectionTitle;
    TextStyle body;
    TextStyle secondary;
    TextStyle button;
    TextStyle row;
    TextStyle tileName;
    TextStyle tileBio;
    int profileAvatar;
    int tileAvatar;
    int ringWidth;
    int buttonHeight;
    int radius;
    int enterMs;
    double enterSlide;

    static ContactStyle current();
};
