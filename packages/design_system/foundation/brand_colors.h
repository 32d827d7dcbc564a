#pragma once

#include <QColor>

// Colours are written as 32-bit ARGB (0xAARRGGBB). QColor(QRgb) drops the alpha, so every
// translucent token goes through argb().
inline QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The brand's own colours.
struct BrandColors {
    static constexpr QRgb magenta = 0xFFB8205B;
    static constexpr QRgb pink = 0xFFFF6B9D;
    // Primary colour of the design-system package and seed of the app-wide theme.
    static constexpr QRgb skyBlue = 0xFF2BC5FF;
};
