#include "app/core/design/typography.h"

#include "packages/design_system/tokens/app_colors.h"

TextStyle AppTypography::body()
{
    return TextStyle { FontFamilies::poppins, 15, 400, 1.5, 0, argb(AppColors::darkText) };
}

TextStyle AppTypography::pageTitle()
{
    return TextStyle { FontFamilies::chillax, 20, 500, 0, -0.5, argb(AppColors::white) };
}

TextStyle TextStyleExtension::secondary(const TextStyle& style)
{
    return style.withColor(argb(AppColors::greyText));
}
