#include "app/features/coins/payment_result_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"

namespace {

// The page is dark whatever the time of day: the palette of the dark theme's page and text.
constexpr QRgb kPage = 0xFF0D0D0D;
constexpr QRgb kOutcomeSuccess = 0xFF10B981;
constexpr QRgb kOutcomeCancelled = 0xFFEF4444;
constexpr QRgb kCoinGold = 0xFFF5B942;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kWhite70 = 0xB3FFFFFF;
constexpr QRgb kWhite8 = 0x14FFFFFF;
constexpr QRgb kWhite12 = 0x1FFFFFFF;

TextStyle paymentResultText(double size, int weight, QRgb color, double height = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .height = height,
        .color = argb(color) };
}

PaymentResultStyle paymentResultStyle()
{
    return {
        .page = argb(kPage),
        .sideMargin = 32,
        .spinner = argb(BrandColors::pink),
        .success = argb(kOutcomeSuccess),
        .cancelled = argb(kOutcomeCancelled),
        .badgeTintOpacity = 0.15,
        .badgeSize = 104,
        .badgeIconSize = 60,
        .title = paymentResultText(26, 700, kWhite),
        .message = paymentResultText(16, 400, kWhite70, 1.45),
        .loading = paymentResultText(16, 500, kWhite70),
        .chipFill = argb(kWhite8),
        .chipBorder = argb(kWhite12),
        .coin = argb(kCoinGold),
        .chipRadius = 22,
        .chipIconSize = 22,
        .chipText = paymentResultText(16, 600, kWhite),
        .buttonFill = argb(BrandColors::magenta),
        .buttonText = argb(kWhite),
        .buttonHeight = 54,
        .buttonRadius = 14,
        .buttonLabel = paymentResultText(17, 600, kWhite),
    };
}

} // namespace

const PaymentResultStyle& PaymentResultStyle::standard()
{
    static const PaymentResultStyle style = paymentResultStyle();
    return style;
}
