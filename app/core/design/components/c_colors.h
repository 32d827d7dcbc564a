#pragma once

#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_style.h"

// The colours of the C-prefixed components.
struct CColors {
    static constexpr QRgb magenta = BrandColors::magenta;
    static constexpr QRgb darkText = 0xFF1F2937;
    static constexpr QRgb greyIcon = 0xFF6B7280;
    static constexpr QRgb lightGrey = 0xFF9CA3AF;
    static constexpr QRgb line = 0xFFE5E7EB;
    static constexpr QRgb sectionFill = 0xFFF9F9F9;
    static constexpr QRgb white = 0xFFFFFFFF;
};

// The text styles of the components: "Poppins" in the rows, the button and the snack bar.
struct CTextStyles {
    static TextStyle buttonLabel(const QColor& color);
    static TextStyle rowTitle();
    static TextStyle rowSubtitle();
    static TextStyle snackBarMessage();
};
