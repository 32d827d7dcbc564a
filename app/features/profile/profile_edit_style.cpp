/*
 * Gathers the colours, text styles, sizes and timings of the profile editor into one table, so its
 * widgets take their look from a single place. Theme values are read through TalvioTheme at the
 * moment a table is built, and the brand colours are fixed. There are at most two tables, dark and
 * light. Each call of standard() asks the theme again which one applies, so a palette change takes
 * effect at the next call.
 */
#include "app/features/profile/profile_edit_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Ties the editor's texts to one font family, so a caller picks just size, weight and colour.
TextStyle profileText(double size, int weight, const QColor& color)
{
    return TextStyle { FontFamilies::poppins, size, weight, 0.0, 0.0, color };
}

// The theme getters take no palette argument, so this must run while the wanted palette is in
// effect; the result is a snapshot that does not follow the theme later.
ProfileEditStyle profileEditStyle()
{
    // Needed for the sheet background alone, the one colour chosen here by hand.
    const bool dark = TalvioTheme::isDark();
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // Designated initialisers must keep the order of the struct's fields. A field left out still
    // compiles, but gives a size of 0 or an invalid colour, so a new field needs its line here
    // too.
    return {
        .background = TalvioTheme::scaffoldBg(),
        .scrim = TalvioTheme::readabilityScrim(),
        .headerIcon = TalvioTheme::headerIcon(),
        .title = profileText(18, 600, primary),
        .accent = argb(BrandColors::magenta),
        .accentDeep = argb(AppColors::darkMagenta),
        .accentLight = argb(AppColors::rose),
        .avatarSize = 120,
        .ringWidth = 4,
        .ringTurnMs = 3000,
        .avatarFallback = TalvioTheme::avatarFallbackBg(),
        .avatarIcon = TalvioTheme::iconSecondary(),
        .veil = argb(AppColors::black40),
        .badgeIcon = argb(AppColors::white),
        .avatarLabel = profileText(13, 500, argb(BrandColors::magenta)),
        .cardFill = TalvioTheme::cardBg(),
        .cardBorder = TalvioTheme::cardBorder(),
        .cardRadius = 20,
        .complete = argb(AppColors::emerald),
        .completeTint = argb(AppColors::emerald, 0.08),
        .gaugeTrack = TalvioTheme::faintFill(),
        .cardTitle = profileText(15, 600, primary),
        .cardLine = profileText(12, 400, secondary),
        .fieldLabel = profileText(13, 500, secondary),
        .fieldText = profileText(15, 500, primary),
        .fieldFill = TalvioTheme::inputFill(),
        .fieldBorder = TalvioTheme::inputBorder(),
        .hint = TalvioTheme::textHint(),
        .iconMuted = TalvioTheme::iconSecondary(),
        .fieldHeight = 50,
        .fieldRadius = 14,
        .chip = profileText(11, 600, secondary),
        .chipFill = TalvioTheme::faintFill(),
        .lockLine = profileText(12, 400, TalvioTheme::textTertiary()),
        .bioSubtitle = profileText(12, 400, TalvioTheme::textTertiary()),
        .buttonLabel = profileText(14, 600, argb(AppColors::white)),
        .buttonBusy = TalvioTheme::strongFill(),
        .buttonBusyText = secondary,
        .tip = profileText(12, 400, TalvioTheme::textTertiary()),
        .counter = profileText(12, 500, TalvioTheme::textTertiary()),
        .counterWarning = argb(AppColors::warning),
        .status = profileText(13, 500, secondary),
        .statusIdle = TalvioTheme::textTertiary(),
        .statusSaving = secondary,
        .statusSaved = argb(AppColors::emerald),
        .statusLocal = argb(AppColors::warning),
        .sheetBackground = dark ? argb(AppColors::sheetDark) : argb(AppColors::white),
        .sheetHandle = argb(AppColors::lightGrey),
        .sheetTitle = profileText(20, 700, primary),
        .sheetLine = profileText(13, 400, secondary),
        .sheetBody = profileText(14, 400, primary),
        .optionFill = TalvioTheme::faintFill(),
        .numberFill = argb(BrandColors::magenta),
        .numberText = argb(AppColors::white),
        .removeText = argb(AppColors::red),
        .currentTint = argb(AppColors::red, 0.10),
        .newTint = argb(AppColors::emerald, 0.10),
        .snackFailure = argb(AppColors::red),
        .snackBioFailure = argb(AppColors::lightRed),
        .snackSuccess = argb(BrandColors::magenta),
        .snackText = argb(AppColors::white),
        .entryMs = 400,
        .entrySlide = 0.12,
        .contentMaxWidth = 600,
    };
}

} // namespace

// The reference stays valid until the program ends, but it names the palette of this call. Code
// that stores it across a palette change goes on using the old colours.
const ProfileEditStyle& ProfileEditStyle::standard()
{
    // The palette follows the time of day: each is built once, when it is first in effect.
    if (TalvioTheme::isDark()) {
        // Initialised when control first gets here, which is after isDark() has said yes, so the
        // getters are read under the dark palette.
        static const ProfileEditStyle dark = profileEditStyle();
        return dark;
    }
    static const ProfileEditStyle light = profileEditStyle();
    return light;
}
