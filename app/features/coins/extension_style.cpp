/*
 * Holds the look of the extension UI as two full tables, one light and one dark. extensionStyle()
 * fills a table from a single flag, forTheme() keeps both and returns a reference to one, and
 * current() chooses by the app's theme at the time of the call. A reference stays with its theme,
 * so code that is to follow a theme change has to call current() again.
 */
#include "app/features/coins/extension_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family, so the text styles below differ only in size, weight and colour.
TextStyle extensionText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

// The named initialisers must follow the order in which ExtensionStyle declares its fields, or
// this does not compile.
ExtensionStyle extensionStyle(bool dark)
{
    // Worked out first because both colours serve as fields and again inside the text styles.
    const QColor foreground = argb(dark ? AppColors::white : AppColors::darkText);
    const QColor muted = argb(dark ? AppColors::white60 : AppColors::greyText);
    // The light panel is white at 0.9 with a blur, the dark one has no blur. Tints are stronger on
    // dark: accentTint has alpha 0.2 there and 0.1 on light. The overlay fields ignore the flag
    // and look the same in both themes.
    return {
        .panel = dark ? argb(AppColors::coinSheet) : argb(AppColors::white, 0.9),
        .panelBlurSigma = dark ? 0.0 : 20.0,
        .handle = argb(dark ? AppColors::white30 : AppColors::line),
        .panelRadius = 24,
        .sidePadding = 20,
        .spacing = 12,
        .foreground = foreground,
        .muted = muted,
        .tileFill = argb(dark ? AppColors::coinCard : AppColors::paleGrey),
        .tileBorder = argb(dark ? AppColors::white8 : AppColors::line),
        .iconFill = argb(BrandColors::magenta, dark ? 0.22 : 0.12),
        .tileHeight = 64,
        .tileRadius = 16,
        .tileIcon = 40,
        .accent = argb(BrandColors::magenta),
        .accentTint = argb(BrandColors::magenta, dark ? 0.2 : 0.1),
        .urgent = argb(AppColors::red),
        .coin = argb(AppColors::amber),
        .priceShort = argb(AppColors::lightGrey),
        .free = argb(AppColors::emerald),
        .freeTint = argb(AppColors::emerald, dark ? 0.2 : 0.12),
        .endCall = argb(AppColors::red),
        .badgeFill = argb(AppColors::amber, dark ? 0.22 : 0.14),
        .switchBorder = argb(dark ? AppColors::white20 : AppColors::neutral),
        .cardFill = argb(dark ? AppColors::coinCard : AppColors::pageBackground),
        .ringSize = 32,
        .smallRingSize = 28,
        .ringStroke = 3,
        .iconCircle = 64,
        .buttonHeight = 52,
        .buttonRadius = 14,
        .successPopMs = 400,
        .title = extensionText(22, 700, foreground),
        .subtitle = extensionText(14, 400, muted),
        .time = extensionText(16, 700, argb(BrandColors::magenta)),
        .tileLabel = extensionText(15, 600, foreground),
        .badge = extensionText(11, 700, argb(AppColors::amber)),
        .price = extensionText(15, 700, argb(AppColors::amber)),
        .pill = extensionText(13, 700, argb(AppColors::emerald)),
        .body = extensionText(14, 400, muted),
        .small = extensionText(12, 500, muted),
        .link = extensionText(14, 600, argb(AppColors::red)),
        .button = extensionText(16, 600, argb(AppColors::white)),
        .scrim = argb(AppColors::black, 0.6),
        .overlayCard = argb(AppColors::white),
        .overlayShadow = argb(AppColors::shadowUmbra),
        .overlayTitleColor = argb(AppColors::darkText),
        .overlaySubtitleColor = argb(AppColors::greyText),
        .overlayHint = argb(AppColors::lightGrey),
        .white = argb(AppColors::white),
        .overlayRadius = 20,
        .overlayDisc = 70,
        .overlayCardWidth = 300,
        .overlayFadeMs = 400,
        .overlayCardMs = 500,
        .overlayDiscMs = 600,
        .overlayTitle = extensionText(20, 700, argb(AppColors::darkText)),
        .overlaySubtitle = extensionText(14, 400, argb(AppColors::greyText)),
        .overlayFootnote = extensionText(13, 500, argb(AppColors::lightGrey)),
    };
}

} // namespace

// The first call builds both tables, whichever is asked for, and the language makes sure that
// happens once. They last until the program ends, so callers may keep the reference.
const ExtensionStyle& ExtensionStyle::forTheme(bool dark)
{
    static const ExtensionStyle light = extensionStyle(false);
    static const ExtensionStyle night = extensionStyle(true);
    return dark ? night : light;
}

// Reads the theme anew on each call. A widget that calls this while painting changes with the
// theme at its next paint; one that was given its colours when built keeps them until it is
// rebuilt.
const ExtensionStyle& ExtensionStyle::current()
{
    return forTheme(TalvioTheme::isDark());
}
