/*
 * Holds the fixed look of the get-coins sheet and its celebration as one shared value. The pages
 * and widgets read their colours, sizes and fonts through standard(), which builds the value on
 * first use from the design system's colour tokens. Nothing here changes with a theme or at run
 * time, so callers may keep the reference while they paint or lay out.
 */
#include "app/features/coins/get_coins_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Every text style of the sheet comes through here, so they share one font family. Letter spacing
// is 0 unless passed; only the promo code field passes one, 6.0.
TextStyle getCoinsText(double size, int weight, QRgb color, double letterSpacing = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .letterSpacing = letterSpacing,
        .color = argb(color) };
}

// Designated initialisers must follow the order in which GetCoinsStyle declares its fields. A
// field left out still compiles but becomes 0 or an invalid colour, so add a new field in both
// places.
GetCoinsStyle getCoinsStyle()
{
    return {
        .panel = argb(AppColors::coinSheet),
        .panelRadius = 24,
        .sidePadding = 24,
        .handle = argb(AppColors::white30),
        .accent = argb(BrandColors::magenta),
        .accentTint = argb(BrandColors::magenta, 0.18),
        .coin = argb(AppColors::coinGold),
        .foreground = argb(AppColors::white),
        .muted = argb(AppColors::white60),
        .faint = argb(AppColors::white12),
        .cardFill = argb(AppColors::coinCard),
        .cardBorder = argb(AppColors::white8),
        .highlightFill = argb(BrandColors::magenta, 0.16),
        .cardHeight = 76,
        .cardRadius = 16,
        .cardSpacing = 12,
        .tileSize = 48,
        .tileFill = argb(AppColors::white8),
        .priceFill = argb(BrandColors::magenta),
        .error = argb(AppColors::red),
        .errorBorder = argb(AppColors::red, 0.5),
        .fieldFill = argb(AppColors::white8),
        .fieldBorder = argb(AppColors::white20),
        .iconCircle = 72,
        .iconSize = 36,
        .closeButton = 36,
        .buttonHeight = 54,
        .buttonRadius = 14,
        .dimmedOpacity = 0.5,
        .fadeMs = 200,
        .title = getCoinsText(24, 700, AppColors::white),
        .body = getCoinsText(14, 400, AppColors::white70),
        .chip = getCoinsText(15, 600, AppColors::white),
        .packName = getCoinsText(16, 600, AppColors::white),
        .packDetail = getCoinsText(13, 400, AppColors::white60),
        .tileCount = getCoinsText(18, 700, AppColors::white),
        .price = getCoinsText(15, 700, AppColors::white),
        .footnote = getCoinsText(12, 400, AppColors::white50),
        .link = getCoinsText(14, 600, BrandColors::pink),
        .bannerTitle = getCoinsText(15, 600, AppColors::white),
        .bannerSubtitle = getCoinsText(12, 400, AppColors::white60),
        .field = getCoinsText(26, 700, AppColors::white, 6.0),
        .button = getCoinsText(17, 600, AppColors::white),
        .errorText = getCoinsText(13, 500, AppColors::red),
        .celebrationCard = argb(AppColors::coinSheet),
        .scrim = argb(AppColors::black70),
        .celebrationMargin = 32,
        .countUp = getCoinsText(48, 900, AppColors::white),
        .celebrationLabel = getCoinsText(16, 500, AppColors::white70),
    };
}

} // namespace

// The local static is built once, on the first call, and C++ makes that first call thread-safe.
// Later calls return the same object, which lives until the program ends.
const GetCoinsStyle& GetCoinsStyle::standard()
{
    static const GetCoinsStyle style = getCoinsStyle();
    return style;
}
