/*
 * Holds the one table of sizes, colours and timings that the native room's dialogs, badges and
 * icons read through standard(). Colours come from the brand and app palettes, some with an
 * opacity given as a fraction. Light and dark refund colours sit side by side, and the dialog that
 * uses them picks between them.
 */
#include "app/features/call/native_room/call_modal_style.h"

#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

const CallModalStyle& CallModalStyle::standard()
{
    // Built once, on the first call, and shared by reference afterwards. Designated initialisers
    // must keep the order in which the struct declares its fields, and a number left out here
    // would silently be zero. Some values work together: badgeSize is also the disc behind the
    // connection heart, and heartDelay is a fraction of heartAnimationMs, 0.3 of 600 ms being 180
    // ms.
    static const CallModalStyle style {
        .accent = argb(BrandColors::magenta),
        .badgeSize = 72,
        .badgeIconSize = 36,
        .accentBadge = argb(BrandColors::magenta, 0.12),
        .greyBadge = argb(AppColors::paleGrey),
        .greyIcon = argb(AppColors::lightGrey),
        .orange = argb(AppColors::warning),
        .orangeBadge = argb(AppColors::warning, 0.15),
        .ringWidth = 3,
        .pillFill = argb(AppColors::paleGrey),
        .pillText = argb(AppColors::greyText),
        .pillHeight = 36,
        .pillIconSize = 18,
        .pillFontSize = 15,
        .heartBoxSize = 120,
        .heartGlow = argb(BrandColors::magenta, 0.2),
        .heartDisc = argb(BrandColors::magenta, 0.1),
        .heartSize = 40,
        .smallHeartSize = 18,
        .smallerHeartSize = 14,
        .smallerHeart = argb(BrandColors::magenta, 0.7),
        .smallHeartRise = 10,
        .smallerHeartRise = 15,
        .heartAnimationMs = 600,
        .heartDelay = 0.3,
        .refundCardLight = argb(AppColors::white),
        .refundCardDark = argb(AppColors::coinCard),
        .refundBorderDark = argb(AppColors::white12),
        .refundShadowLight = argb(AppColors::black, 0.12),
        .refundTitleLight = argb(AppColors::titleText),
        .refundTitleDark = argb(AppColors::white),
        .refundTextLight = argb(AppColors::mediumGrey),
        .refundTextDark = argb(AppColors::white60),
        .refundPill = argb(AppColors::coinGold, 0.15),
        .coinGold = argb(AppColors::coinGold),
        .refundSecondaryLight = argb(AppColors::whiteSmoke),
        .refundSecondaryDark = argb(AppColors::white12),
        .refundWidth = 340,
        .refundRadius = 24,
    };
    return style;
}
