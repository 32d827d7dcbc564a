#include "app/core/design/typography.h"

#include "packages/design_system/foundation/brand_colors.h"

TextStyle AppTypography::body()
{
    return TextStyle { FontFamilies::poppins, 15, 400, 1.5, 0, argb(0xFF1F2937) };
}

TextStyle AppTypography::pageTitle()
{
    return TextStyle { FontFamilies::chillax, 20, 500, 0, -0.5, Qt::white };
}

TextStyle TextStyleExtension::secondary(const TextStyle& style)
{
    return style.withColor(argb(0xFF6B7280));
}
