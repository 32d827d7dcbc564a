#pragma once

#include <QRgb>

// The colours of the location map and the group rooms that the shared palette lacks (ARGB).
struct PlaceColors {
    // The map's ground before its tiles arrive.
    static constexpr QRgb mapGround = 0xFFEAE6DF;
    // Material red, shade 700: the group rooms' snack bars.
    static constexpr QRgb red700 = 0xFFD32F2F;
};
