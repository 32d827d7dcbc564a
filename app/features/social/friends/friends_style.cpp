/*
 * Builds one FriendsStyle from the theme in force at the moment of the call. The roles taken from
 * TalvioTheme follow that theme, while the brand and state colours come straight from the colour
 * tokens, and sizes and timings are the same whatever the palette. The result is a plain snapshot:
 * UserProfileSheet takes its copy when it is constructed, and a later change of theme reaches only
 * those who call current() again.
 */
#include "app/features/social/friends/friends_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family in one place; TextStyle fields not named here keep their defaults.
TextStyle friendsText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

FriendsStyle FriendsStyle::current()
{
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // Designated initializers must follow the order of the members in FriendsStyle, and a member
    // left out would silently become zero or an invalid colour, so extend both together.
    return {
        .page = TalvioTheme::scaffoldBg(),
        .scrim = dark ? argb(AppColors::black, 0.18) : QColor(Qt::transparent),
        .icon = TalvioTheme::headerIcon(),
        .brand = argb(BrandColors::magenta),
        .onBrand = argb(AppColors::white),
        .newDot = argb(AppColors::connectionBlue),
        .urgent = argb(AppColors::signalOrange),
        .success = argb(AppColors::approvedGreen),
        .danger = argb(AppColors::red),
        .allowance = argb(AppColors::amberDeep),
        .muted = TalvioTheme::textTertiary(),
        .cardFill = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .fieldFill = TalvioTheme::inputFill(),
        .fieldBorder = TalvioTheme::inputBorder(),
        .hint = TalvioTheme::textHint(),
        .divider = TalvioTheme::divider(),
        .tertiary = TalvioTheme::textTertiary(),
        .avatarFill = TalvioTheme::avatarFallbackBg(),
        .sheet = TalvioTheme::modalBg(),
        .handle = TalvioTheme::outlineBorder(),
        .title = friendsText(18, 600, primary),
        .heading = friendsText(15, 600, primary),
        .name = friendsText(15, 600, primary),
        .secondary = friendsText(12.5, 400, secondary),
        .pill = friendsText(13.5, 600, primary),
        .button = friendsText(13.5, 600, argb(AppColors::white)),
        .chip = friendsText(12, 600, primary),
        .empty = friendsText(14, 400, secondary),
        .sheetName = friendsText(22, 700, primary),
        .headerHeight = 56,
        .fieldHeight = 48,
        .avatar = 44,
        .radius = 16,
        .buttonHeight = 52,
        .enterMs = 400,
        .enterSlide = 0.12,
        .pullThreshold = 72,
    };
}
