/*
 * Gathers the colours, text styles and measures of the shell's header and sessions drawer into one
 * plain value. Palette colours are converted here with argb, while other shades come ready from
 * TalvioTheme. A caller that keeps the result keeps the look it was read with, so it must call
 * current() again to follow a change of theme.
 */
#include "app/features/shell/shell_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// The text styles built below differ only in size, weight and color, so a change to the shared
// values reaches the initials, the search field and the rows alike.
TextStyle shellText(double size, int weight, const QColor& color)
{
    return TextStyle { FontFamilies::poppins, size, weight, 1.3, 0, color };
}

} // namespace

ShellStyle ShellStyle::current()
{
    // Read once, so that the choices made in this function agree with each other.
    const bool dark = TalvioTheme::isDark();
    const QColor white = argb(AppColors::white);
    const QColor magenta = argb(BrandColors::magenta);
    const QColor ink = dark ? white : argb(AppColors::darkText);
    QColor activeTime = TalvioTheme::drawerActiveItemText();
    // Sets the alpha instead of scaling it: the time is drawn at 70 % whatever opacity the theme
    // colour had.
    activeTime.setAlphaF(0.7f);
    // Designated initializers must follow the order of the fields in ShellStyle, and a number left
    // out would silently be 0. drawerWidthShare is a fraction, not pixels: 0.85 of a 400-wide host
    // gives 340.
    return {
        .header = argb(dark ? AppColors::nightPage : BrandColors::magenta),
        .headerIcon = white,
        .tabTrack = argb(dark ? AppColors::midnightNavy : AppColors::paleGrey),
        .pill = magenta,
        .avatarDisc = argb(AppColors::paleGrey),
        .avatarInitials = shellText(15, 600, magenta),
        .avatarRing = white,
        .headerHeight = 60,
        .sideSlot = 44,
        .gap = 8,
        .tabBarMaxWidth = 360,
        .cellHeight = 32,
        .tabIconSize = 18,
        .pillRadius = 14,
        .avatarDiameter = 40,
        .menuIconSize = 24,
        .blobFrom = magenta,
        .blobTo = white,
        .page = TalvioTheme::scaffoldBg(),

        .scrim = argb(AppColors::barrier),
        .drawerBase = argb(dark ? AppColors::nightPage : AppColors::white),
        .drawerPanel = TalvioTheme::drawerBg(),
        .drawerTitle = shellText(24, 700, ink),
        .drawerIcon = ink,
        .searchText = shellText(14, 400, ink),
        .searchHint = TalvioTheme::textHint(),
        .searchIcon = dark ? argb(AppColors::white, 0.6) : argb(AppColors::greyText),
        .searchClear = TalvioTheme::iconSecondary(),
        .searchFill = TalvioTheme::drawerSearchFill(),
        .searchBorder = TalvioTheme::drawerSearchBorder(),
        .cursor = TalvioTheme::cursorColor(),
        .spinner = magenta,
        .emptyIcon = dark ? argb(AppColors::white, 0.4) : argb(AppColors::lightGrey),
        .emptyTitle = shellText(16, 500, ink),
        .emptyText = shellText(14, 400, dark ? argb(AppColors::white, 0.65) : argb(AppColors::greyText)),
        .activeFill = TalvioTheme::cursorColor(),
        .inactiveFill = TalvioTheme::drawerInactiveItemBg(),
        .inactiveBorder = TalvioTheme::drawerInactiveItemBorder(),
        .activeTitle = shellText(15, 600, dark ? magenta : white),
        .inactiveTitle = shellText(15, 500, ink),
        .activeTime = shellText(12, 400, activeTime),
        .inactiveTime = shellText(12, 400, dark ? argb(AppColors::white, 0.65) : argb(AppColors::greyText)),
        .itemRadius = 12,
        .itemPadding = 14,
        .itemSpacing = 8,
        .drawerPadding = 16,
        .drawerWidthShare = 0.85,
    };
}
