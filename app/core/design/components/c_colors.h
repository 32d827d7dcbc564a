#pragma once

#include "packages/design_system/foundation/text_style.h"
#include "packages/design_system/tokens/app_colors.h"

// The colours of the C-prefixed components, by the names the components use.
struct CColors {
    static constexpr QRgb magenta = BrandColors::magenta;
    static constexpr QRgb darkText = AppColors::darkText;
    static constexpr QRgb greyIcon = AppColors::greyText;
    static constexpr QRgb lightGrey = AppColors::lightGrey;
    static constexpr QRgb line = AppColors::line;
    static constexpr QRgb sectionFill = AppColors::fieldFill;
    static constexpr QRgb white = AppColors::white;
    // The snack bars' panels.
    static constexpr QRgb snackSuccess = AppColors::emerald;
    static constexpr QRgb snackError = AppColors::red;
    static constexpr QRgb snackWarning = AppColors::amber;
    // Under the switch's thumb.
    static constexpr QRgb thumbShadow = AppColors::black10;
};

// The text styles of the components: "Poppins" in the rows, the button and the snack bar.
struct CTextStyles {
    static TextStyle buttonLabel(const QColor& color);
    static TextStyle rowTitle();
    static TextStyle rowSubtitle();
    static TextStyle snackBarMessage();
};
