/*
 * Holds the look of the subscription paywall in one shared table: colours, sizes, timings and text
 * styles. Two small helpers assemble it, and standard() hands out the single instance, so whatever
 * reads it works from the same values. The palette is mostly white at several strengths on
 * magenta, with the two swapped for the badge and the button.
 */
#include "app/features/coins/paywall_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family so that the entries differ only in size, weight, colour and spacing. The
// tier name and the badge are the two that pass a letter spacing, 1.0 and 0.5; the others keep 0.
TextStyle paywallTextStyle(double size, int weight, QRgb color, double letterSpacing = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .letterSpacing = letterSpacing,
        .color = argb(color) };
}

PaywallStyle paywallStyle()
{
    // The order must match the field order of PaywallStyle, as designated initialisers require.
    // Some colours appear twice, once as a plain colour and once inside a text style: buttonText
    // and button are both magenta, as are badgeText and badge, so change each pair together. They
    // must also stay readable on their white fills.
    return {
        .page = argb(BrandColors::magenta),
        .backdropAccent = argb(BrandColors::pink),
        .backdropIntensity = 0.12,
        .sidePadding = 20,
        .headerHeight = 56,
        .closeButton = 40,
        .foreground = argb(AppColors::white),
        .muted = argb(AppColors::white70),
        .cardFill = argb(AppColors::white8),
        .selectedFill = argb(AppColors::white20),
        .cardBorder = argb(AppColors::white20),
        .selectedBorder = argb(AppColors::white),
        .cardRadius = 18,
        .unselectedScale = 0.98,
        .selectMs = 200,
        .badgeFill = argb(AppColors::white),
        .badgeText = argb(BrandColors::magenta),
        .active = argb(AppColors::emerald),
        .errorFill = argb(AppColors::black10),
        .errorBorder = argb(AppColors::white50),
        .overlay = argb(AppColors::black54),
        .buttonFill = argb(AppColors::white),
        .buttonText = argb(BrandColors::magenta),
        .buttonHeight = 54,
        .buttonRadius = 14,
        .successCard = argb(AppColors::successCard),
        .successRadius = 16,
        .fadeMs = 600,
        .fadeDelayMs = 100,
        .title = paywallTextStyle(22, 700, AppColors::white),
        .context = paywallTextStyle(14, 500, AppColors::white70),
        .tierName = paywallTextStyle(16, 700, AppColors::white, 1.0),
        .price = paywallTextStyle(26, 700, AppColors::white),
        .perMonth = paywallTextStyle(14, 400, AppColors::white70),
        .benefit = paywallTextStyle(13, 400, AppColors::white),
        .badge = paywallTextStyle(10, 700, BrandColors::magenta, 0.5),
        .detailLabel = paywallTextStyle(14, 400, AppColors::white70),
        .detailValue = paywallTextStyle(14, 600, AppColors::white),
        .sectionTitle = paywallTextStyle(17, 700, AppColors::white),
        .note = paywallTextStyle(13, 400, AppColors::white70),
        .button = paywallTextStyle(17, 700, BrandColors::magenta),
        .link = paywallTextStyle(13, 500, AppColors::white70),
        .errorText = paywallTextStyle(13, 500, AppColors::white),
        .successTitle = paywallTextStyle(20, 700, AppColors::white),
        .successBody = paywallTextStyle(14, 400, AppColors::white70),
    };
}

} // namespace

const PaywallStyle& PaywallStyle::standard()
{
    // Created on the first call, with initialisation that is thread-safe by the language rules,
    // and never rebuilt; the reference stays valid until the program exits.
    static const PaywallStyle style = paywallStyle();
    return style;
}
