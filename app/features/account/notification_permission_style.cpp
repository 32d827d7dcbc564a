/*
 * Gathers the colours, text styles and sizes of the notification page in one table. Palette
 * constants are converted to QColor and combined with literal sizes, and the result is built on
 * first request and then shared read-only. The widgets read it while they are built or painted, so
 * they need no copies of their own.
 */
#include "app/features/account/notification_permission_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family and the zero fifth field for the common case. The title is written out
// below because it differs in both.
TextStyle permissionText(double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle { FontFamilies::poppins, size, weight, height, 0.0, color };
}

// Designated initialisers must follow the order in which the struct declares its fields. Some
// values serve twice: the screen also uses buttonFill as the snack bars' text colour, so changing
// it affects both. The radius of 28 is half the height of 56, which gives fully round ends.
NotificationPermissionStyle notificationPermissionStyle()
{
    const QColor white = argb(AppColors::white);
    const QColor ink = argb(AppColors::darkText);
    return {
        .gradientFirstFrom = argb(BrandColors::magenta),
        .gradientFirstTo = argb(AppColors::raspberry),
        .gradientSecondFrom = argb(AppColors::wine),
        .gradientSecondTo = argb(BrandColors::magenta),
        .particle = white,
        .skipFill = argb(AppColors::white20),
        .skipText = permissionText(14, 600, white),
        .bellDisc = argb(AppColors::white20),
        .bellGlow = argb(AppColors::white30),
        .bellIcon = white,
        .bellDiscSize = 112,
        .bellIconSize = 54,
        .title = TextStyle { FontFamilies::chillax, 30, 700, 1.15, -0.3, white },
        .message = permissionText(15, 400, argb(AppColors::white96), 1.5),
        .benefitFill = argb(AppColors::white12),
        .benefitBorder = argb(AppColors::white20),
        .benefitEmoji = permissionText(24, 400, white),
        .benefitTitle = permissionText(15, 600, white),
        .benefitText = permissionText(13, 400, argb(AppColors::white70), 1.4),
        .buttonFill = white,
        .buttonText = permissionText(16, 600, argb(BrandColors::magenta)),
        .buttonHeight = 56,
        .buttonRadius = 28,
        .laterText = permissionText(15, 500, argb(AppColors::white70)),
        .bannerFill = white,
        .bannerShadow = argb(AppColors::shadowUmbra),
        .bannerApp = permissionText(14, 700, ink),
        .bannerMessage = permissionText(13, 400, argb(AppColors::greyText), 1.35),
        .bannerTime = permissionText(11, 500, argb(AppColors::lightGrey)),
        .badgeFill = argb(BrandColors::magenta),
        .badgeText = permissionText(9, 700, white),
        .bannerDot = argb(BrandColors::magenta),
        .grantedSnack = argb(BrandColors::skyBlue),
        .errorSnack = argb(AppColors::red),
        .maxContentWidth = 480,
    };
}

} // namespace

const NotificationPermissionStyle& NotificationPermissionStyle::standard()
{
    // Initialised once, even if threads race for the first call, and kept until the program ends,
    // so callers may hold the reference.
    static const NotificationPermissionStyle style = notificationPermissionStyle();
    return style;
}
