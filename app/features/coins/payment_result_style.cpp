/*
 * Holds the fixed colours, sizes and text styles of the payment result page in one shared table.
 * The view reads it through standard() both when it lays out its widgets and each time they paint,
 * so a change here reaches layout and drawing together.
 */
#include "app/features/coins/payment_result_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle paymentResultText(double size, int weight, QRgb color, double height = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .height = height,
        .color = argb(color) };
}

// The page is dark whatever the time of day.
PaymentResultStyle paymentResultStyle()
{
    // Designated initialisers have to follow the declaration order of the struct's fields. Some
    // values depend on each other: the chip is drawn twice chipRadius high, so 22 gives 44, which
    // must leave room for the 22 pixel icon.
    return {
        .page = argb(AppColors::nightPage),
        .sideMargin = 32,
        .spinner = argb(BrandColors::pink),
        .success = argb(AppColors::emerald),
        .cancelled = argb(AppColors::red),
        .badgeTintOpacity = 0.15,
        .badgeSize = 104,
        .badgeIconSize = 60,
        .title = paymentResultText(26, 700, AppColors::white),
        .message = paymentResultText(16, 400, AppColors::white70, 1.45),
        .loading = paymentResultText(16, 500, AppColors::white70),
        .chipFill = argb(AppColors::white8),
        .chipBorder = argb(AppColors::white12),
        .coin = argb(AppColors::coinGold),
        .chipRadius = 22,
        .chipIconSize = 22,
        .chipText = paymentResultText(16, 600, AppColors::white),
        .buttonFill = argb(BrandColors::magenta),
        .buttonText = argb(AppColors::white),
        .buttonHeight = 54,
        .buttonRadius = 14,
        .buttonLabel = paymentResultText(17, 600, AppColors::white),
    };
}

} // namespace

const PaymentResultStyle& PaymentResultStyle::standard()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const PaymentResultStyle style = paymentResultStyle();
    return style;
}
