/*
 * Builds the look of the username change screen from the theme's colours and a few fixed sizes.
 * standard() picks the palette in effect and returns a cached style, which usernameChangeStyle()
 * fills on first use by reading the theme. Callers share these two objects by constant reference.
 */
#include "app/features/account/username_change_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle usernameText(double size, int weight, const QColor& color)
{
    return TextStyle { FontFamilies::poppins, size, weight, 0.0, 0.0, color };
}

// Reads whichever palette is in effect at the time of the call, so it must run only while the
// wanted one is active. Designated initialisers have to follow the order of the struct's fields; a
// new field belongs at the same place in both.
UsernameChangeStyle usernameChangeStyle()
{
    const QColor primary = TalvioTheme::textPrimary();
    return {
        .background = TalvioTheme::scaffoldBg(),
        .headerIcon = TalvioTheme::headerIcon(),
        .title = usernameText(18, 600, primary),
        .label = usernameText(13, 500, TalvioTheme::textSecondary()),
        .currentHandle = usernameText(17, 600, primary),
        .fieldFill = TalvioTheme::inputFill(),
        .fieldBorder = TalvioTheme::inputBorder(),
        .focusBorder = argb(BrandColors::magenta),
        .availableBorder = argb(AppColors::emerald),
        .takenBorder = argb(AppColors::red),
        .fieldRadius = 14,
        .fieldHeight = 56,
        .fieldText = usernameText(16, 500, primary),
        .hint = TalvioTheme::textHint(),
        .prefix = TalvioTheme::textSecondary(),
        .statusText = usernameText(13, 500, primary),
        .statusIconSize = 16,
        .statusSame = TalvioTheme::textTertiary(),
        .statusShort = argb(AppColors::warning),
        .statusChecking = TalvioTheme::textSecondary(),
        .statusAvailable = argb(AppColors::emerald),
        .statusTaken = argb(AppColors::red),
        .statusError = argb(AppColors::warning),
        .buttonStart = argb(BrandColors::magenta),
        .buttonEnd = argb(AppColors::rose),
        .buttonDisabled = argb(BrandColors::magenta, 0.3),
        .buttonGlow = argb(BrandColors::magenta, 0.35),
        .buttonLabel = usernameText(16, 600, argb(AppColors::white)),
        .buttonHeight = 56,
        .buttonRadius = 16,
        .transitionMs = 200,
        .maxContentWidth = 560,
    };
}

} // namespace

const UsernameChangeStyle& UsernameChangeStyle::standard()
{
    // The palette follows the time of day: each is built once, when it is first in effect.
    if (TalvioTheme::isDark()) {
        // A local static is initialised only once, so the reference stays valid and later calls
        // cost just the palette test. Dark and light need separate objects, since a single one
        // would keep the first palette used.
        static const UsernameChangeStyle dark = usernameChangeStyle();
        return dark;
    }
    static const UsernameChangeStyle light = usernameChangeStyle();
    return light;
}
