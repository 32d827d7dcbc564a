/*
 * Gathers the colours, measures and text styles that the pages after a call draw with into one
 * ResultsStyle value. Text and card colours that follow the palette come from TalvioTheme, while
 * the accents come from the brand and app colour constants. Nothing is cached here: a widget that
 * keeps a ResultsStyle across a palette change keeps the old colours until it calls standard()
 * again.
 */
#include "app/features/results/results_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family, so the styles below differ just in size, weight, colour and line height;
// a call that names no height passes 0.0 on.
TextStyle resultsText(double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle {
        .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .height = height, .color = color
    };
}

} // namespace

ResultsStyle ResultsStyle::standard()
{
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // The quoted lines (the assessment, the example, "being generated"); the text style has no
    // slant yet, so they are set apart by colour.
    const TextStyle quote = resultsText(14, 400, secondary, 1.45);
    // Designated initialisers have to follow the order in which the struct declares its fields, so
    // a new field goes at the matching place in both. The veil depends on the palette: black at
    // 0.18 opacity in the dark one, and at 0.0, which paints nothing, in the light one.
    return {
        .brand = argb(BrandColors::magenta),
        .brandLight = argb(AppColors::rose),
        .textPrimary = primary,
        .textSecondary = secondary,
        .cardBg = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .green = argb(AppColors::emerald),
        .blue = argb(AppColors::connectionBlue),
        .amber = argb(AppColors::amber),
        .amberText = TalvioTheme::isDark() ? argb(AppColors::coinGold) : argb(AppColors::amber),
        .red = argb(AppColors::red),
        .indigo = argb(AppColors::indigo),
        .bulletIndigo = argb(AppColors::lightIndigo),
        .neutralBadge = argb(AppColors::white54),
        .veil = TalvioTheme::isDark() ? argb(AppColors::black, 0.18) : argb(AppColors::black, 0.0),
        .snackText = argb(AppColors::white),
        .badgeTintOpacity = 0.15,
        .chipTintOpacity = 0.12,
        .cardRadius = 20,
        .cardPadding = 18,
        .cardGap = 12,
        .chipRadius = 12,
        .chipSpacing = 6,
        .buttonHeight = 56,
        .buttonRadius = 16,
        .avatarSize = 80,
        .headline = resultsText(26, 700, primary, 1.2),
        .cardEmoji = resultsText(22, 400, primary),
        .cardTitle = resultsText(17, 700, primary),
        .body = resultsText(14, 400, primary, 1.5),
        .bodyMedium = resultsText(14, 500, primary, 1.5),
        .italic = quote,
        .secondary = resultsText(13, 400, secondary, 1.45),
        .label = resultsText(13, 600, secondary),
        .chip = resultsText(12, 500, secondary),
        .badge = resultsText(11, 600, primary),
        .button = resultsText(16, 600, argb(AppColors::white)),
        .pill = resultsText(14, 600, primary),
        .sessionValue = resultsText(16, 700, primary),
        .sessionValueSmall = resultsText(13, 700, primary),
        .sessionLabel = resultsText(12, 400, secondary),
        .avatarInitial = resultsText(34, 700, argb(AppColors::white)),
    };
}
