#pragma once

#include <QRgb>

// Colours of the profile pages that the app's table does not have yet.
struct ProfileColors {
    // The deeper magenta of the lower-left background glow.
    static constexpr QRgb deepMagenta = 0xFF8B1545;
    // The dark background of the profile editor's sheets.
    static constexpr QRgb sheetDark = 0xFF1C1C1E;
    // The light red of a failed bio request.
    static constexpr QRgb lightRed = 0xFFEF5350;
};
