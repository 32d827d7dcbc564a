/*
 * Builds one flat bundle of colours, sizes and text styles for the history screens from theme
 * getters and brand or app colour constants. standard() computes it afresh on each call and keeps
 * nothing, so a caller that stores the result holds the palette of that moment and has to call
 * again to follow a theme change.
 */
#include "app/features/history/history_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Every text style here shares one font family. Only stateText and caption pass a height, 1.4 and
// 1.35; the others leave it at 0.0.
TextStyle historyText(double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle {
        .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .height = height, .color = color
    };
}

} // namespace

HistoryStyle HistoryStyle::standard()
{
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    const QColor white = argb(AppColors::white);
    // Designated initializers have to follow the declaration order of the struct, so a new field
    // goes in the same place in both. An int left out here would silently become 0. The veil is
    // black in both palettes, at 0.18 opacity in the dark one and fully transparent in the light
    // one, so painting it is harmless there.
    return {
        .brand = argb(BrandColors::magenta),
        .brandEnd = argb(AppColors::rose),
        .green = argb(AppColors::approvedGreen),
        .orange = argb(AppColors::warning),
        .red = argb(AppColors::red),
        .lightRed = argb(AppColors::salmon),
        .onAccent = white,
        .textPrimary = primary,
        .textSecondary = secondary,
        .textTertiary = TalvioTheme::textTertiary(),
        .cardBg = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .avatarFill = TalvioTheme::avatarFallbackBg(),
        .icon = TalvioTheme::iconSecondary(),
        .faintFill = TalvioTheme::faintFill(),
        .strongFill = TalvioTheme::strongFill(),
        .modalBg = TalvioTheme::modalBg(),
        .veil = TalvioTheme::isDark() ? argb(AppColors::black, 0.18) : argb(AppColors::black, 0.0),
        .mediaPlaceholder = argb(AppColors::midnightNavy),
        .playBadge = argb(AppColors::black54),
        .cardRadius = 20,
        .rowHeight = 88,
        .rowAvatar = 56,
        .detailAvatar = 80,
        .ringWidth = 3,
        .headerHeight = 56,
        .pillHeight = 30,
        .gap = 12,
        .title = historyText(18, 600, primary),
        .name = historyText(16, 600, primary),
        .meta = historyText(13, 400, secondary),
        .chip = historyText(11, 600, primary),
        .badge = historyText(12, 600, white),
        .partnerName = historyText(22, 700, primary),
        .partnerMeta = historyText(14, 400, secondary),
        .button = historyText(15, 600, white),
        .tab = historyText(14, 600, primary),
        .stateTitle = historyText(16, 600, primary),
        .stateText = historyText(13, 400, secondary, 1.4),
        .caption = historyText(14, 500, primary, 1.35),
        .menuRow = historyText(16, 500, argb(AppColors::salmon)),
    };
}
