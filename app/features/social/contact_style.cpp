/*
 * Builds the set of colours, text styles and sizes that the contact screens draw with. Page, text
 * and card colours are asked of TalvioTheme at the moment of the call, while brand and status
 * colours are the same in both palettes. The result is a plain value: a copy already taken keeps
 * its colours when the theme changes, and a new call to current() is needed to pick up the new
 * ones.
 */
#include "app/features/social/contact_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle contactText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

ContactStyle ContactStyle::current()
{
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // Designated initializers must follow the order in which ContactStyle declares its fields. A
    // field left out here would still compile and be value-initialised, an int to 0. The glass
    // pair changes its base colour with the palette: white at 0.1 for the fill on dark, black at
    // 0.05 on light.
    return {
        .page = TalvioTheme::scaffoldBg(),
        .icon = TalvioTheme::headerIcon(),
        .accent = argb(BrandColors::magenta),
        .accentLight = argb(BrandColors::pink),
        .onAccent = argb(AppColors::white),
        .favourite = argb(AppColors::amber),
        .danger = argb(AppColors::red),
        .glassFill = dark ? argb(AppColors::white, 0.1) : argb(AppColors::black, 0.05),
        .glassBorder = dark ? argb(AppColors::white, 0.2) : argb(AppColors::black, 0.12),
        .sectionFill = TalvioTheme::cardBg(),
        .sectionBorder = TalvioTheme::cardBorder(),
        .divider = TalvioTheme::divider(),
        .chevron = TalvioTheme::chevronColor(),
        .avatarFill = TalvioTheme::avatarFallbackBg(),
        .barrier = argb(AppColors::black70),
        .fieldFill = TalvioTheme::inputFill(),
        .fieldBorder = TalvioTheme::inputBorder(),
        .hint = TalvioTheme::textHint(),
        .title = contactText(18, 600, primary),
        .name = contactText(24, 700, primary),
        .sectionTitle = contactText(16, 600, primary),
        .body = contactText(14, 400, primary),
        .secondary = contactText(13, 400, secondary),
        .button = contactText(15, 600, argb(AppColors::white)),
        .row = contactText(15, 500, argb(AppColors::red)),
        .tileName = contactText(16, 600, primary),
        .tileBio = contactText(13, 400, secondary),
        .profileAvatar = 106,
        .tileAvatar = 50,
        .ringWidth = 3,
        .buttonHeight = 48,
        .radius = 16,
        .enterMs = 400,
        .enterSlide = 0.12,
    };
}
