/*
 * Supplies the colours, text styles, sizes and timings of the language picker for the palette now
 * in effect. standard() asks the theme on each call and returns one of two cached styles, both
 * filled by the same builder. Callers that ask again at paint time therefore follow a palette
 * change, while a value copied out earlier keeps the old palette.
 */
#include "app/features/account/language_picker_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QSize>

namespace {

TextStyle pickerText(double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle { FontFamilies::poppins, size, weight, height, 0.0, color };
}

// Reads the theme at the moment of the call, so it yields whichever palette is active then. Sizes
// and timings are the same in both; only colours differ.
LanguagePickerStyle languagePickerStyle()
{
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    return {
        .background = TalvioTheme::scaffoldBg(),
        .headerIcon = TalvioTheme::headerIcon(),
        .title = TextStyle { FontFamilies::chillax, 24, 600, 1.2, -0.2, primary },
        .subtitle = pickerText(13, 400, TalvioTheme::textSecondary(), 1.45),
        .cardFill = dark ? argb(AppColors::white8) : argb(AppColors::white, 0.6),
        .cardBorder = dark ? argb(AppColors::white12) : argb(AppColors::line),
        .selectedFill = dark ? argb(BrandColors::magenta, 0.22) : argb(AppColors::white),
        .selectedBorder = argb(BrandColors::magenta),
        .selectedGlow = argb(BrandColors::magenta, dark ? 0.35 : 0.22),
        .cardRadius = 18,
        .cardHeight = 136,
        .gridSpacing = 14,
        .flagSize = QSize(48, 32),
        .flagRadius = 6,
        .placeholderIcon = TalvioTheme::iconSecondary(),
        .name = pickerText(15, 500, primary),
        .selectedName = pickerText(15, 600, primary),
        .badgeFill = argb(BrandColors::magenta),
        .badgeText = pickerText(11, 600, argb(AppColors::white)),
        .entranceMs = 600,
        .entranceOffset = 30,
        .selectionMs = 200,
        .maxContentWidth = 620,
    };
}

} // namespace

const LanguagePickerStyle& LanguagePickerStyle::standard()
{
    // The palette follows the time of day: each is built once, when it is first in effect.
    if (TalvioTheme::isDark()) {
        // Initialised on the first pass through this branch, when isDark() has just returned true,
        // so the builder picks the dark values. Building both styles up front would give two
        // copies of the same palette.
        static const LanguagePickerStyle dark = languagePickerStyle();
        return dark;
    }
    static const LanguagePickerStyle light = languagePickerStyle();
    return light;
}
