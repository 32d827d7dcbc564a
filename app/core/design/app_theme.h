#pragma once

#include "packages/design_system/foundation/brand_colors.h"

#include <QFont>
#include <QPalette>
#include <QRgb>
#include <QString>

// The theme of the application view: one light theme whatever the time of day (screens take
// their time-of-day colours from TalvioTheme themselves). Its colours come from a Material 3 scheme
// seeded with the design system's sky blue, text is set in Poppins, controls take the same look
// on every platform, and scroll bars are sky blue on a pale blue track in every state.
class AppTheme {
public:
    static constexpr QRgb scrollbarThumbColor = BrandColors::deepSkyBlue;
    static constexpr QRgb scrollbarTrackColor = 0x8096E2FF;
    static constexpr int scrollbarThickness = 8;
    static constexpr int scrollbarMinThumbLength = 24;

    static QPalette palette();
    static QFont font();
    static QString styleSheet();

    // Makes this the theme of every window of the application.
    static void apply();
    // Only the style (apply sets it too): for windows made before the theme is applied.
    static void applyStyle();
};
