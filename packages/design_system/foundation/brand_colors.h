#pragma once

#include <QColor>

// Colours are written as 32-bit ARGB (0xAARRGGBB). QColor(QRgb) drops the alpha, so every
// translucent token goes through argb().
inline QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The colour at the given opacity (0 to 1), whatever alpha value carries.
inline QColor argb(QRgb value, double opacity)
{
    QColor color = QColor::fromRgba(value);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// A colour as a style sheet writes it, with its alpha (#AARRGGBB).
inline QString cssColor(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// The brand's own colours: the one place each is written.
struct BrandColors {
    static constexpr QRgb magenta = 0xFFB8205B;
    static constexpr QRgb pink = 0xFFFF6B9D;
    // Primary colour of the design-system package and seed of the app-wide theme.
    static constexpr QRgb skyBlue = 0xFF2BC5FF;
    // The deeper sky blue of the scroll bars and of the active microphone's gradient.
    static constexpr QRgb deepSkyBlue = 0xFF00B9FF;
};
