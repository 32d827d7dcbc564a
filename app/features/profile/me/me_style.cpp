/*
 * Gathers the colours, sizes and text styles of the profile page into one plain value. Everything
 * that varies with day and night is read from TalvioTheme while the value is built, so a MeStyle
 * is a snapshot: after a theme switch an existing one keeps its old colours until current() is
 * called again. Brand and palette colours come from fixed tables and are turned into QColor by
 * argb().
 */
#include "app/features/profile/me/me_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

MeStyle MeStyle::current()
{
    // Read once for the two tints whose strength is chosen here: the icon tile takes 0.24 by night
    // and 0.12 by day, the sign-out fill 0.14 and 0.08.
    const bool dark = TalvioTheme::isDark();
    const QString& face = FontFamilies::poppins;
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // These four are the same by day and by night, unlike primary and secondary above.
    const QColor magenta = argb(BrandColors::magenta);
    const QColor white = argb(AppColors::white);
    const QColor red = argb(AppColors::red);
    // Designated initialisers have to follow the order in which the struct declares its fields, so
    // a new field goes at the same place in both. A field left out, such as the weight of
    // rowSubtitle, keeps its default. With a share of 0.55, the hero's bounds of 340 and 480 leave
    // heights from 619 to 872 unclamped: 800 gives 440, while 1000 would give 550 and is held at
    // 480.
    return {
        .page = TalvioTheme::scaffoldBg(),
        .scrim = TalvioTheme::readabilityScrim(),
        .title = { .fontFamily = face, .fontSize = 20, .fontWeight = 600, .color = primary },
        .headerIcon = TalvioTheme::headerIcon(),
        .pagePadding = 20,
        .sectionGap = 16,

        .heroShare = 0.55,
        .heroMinHeight = 340,
        .heroMaxHeight = 480,
        .heroRadius = 28,
        .heroLoading = magenta,
        .placeholderTop = argb(BrandColors::pink),
        .placeholderBottom = magenta,
        .placeholderIcon = argb(AppColors::white60),
        .heroShade = argb(AppColors::black85),
        .heroName = { .fontFamily = face, .fontSize = 28, .fontWeight = 700, .color = white },
        .premiumFill = argb(AppColors::coinGold),
        .premiumText = { .fontFamily = face, .fontSize = 11, .fontWeight = 700, .color = argb(AppColors::black) },
        .editFill = argb(AppColors::white20),
        .editBorder = argb(AppColors::white30),
        .editText = { .fontFamily = face, .fontSize = 13, .fontWeight = 600, .color = white },
        .pillFill = argb(AppColors::white12),
        .pillBorder = argb(AppColors::white20),
        .pillCount = { .fontFamily = face, .fontSize = 17, .fontWeight = 700, .color = white },
        .pillLabel = { .fontFamily = face, .fontSize = 13, .fontWeight = 500, .color = argb(AppColors::white70) },

        .cardPadding = 16,
        .cardRadius = 20,
        .cardTitle = { .fontFamily = face, .fontSize = 15, .fontWeight = 600, .color = primary },
        .rowTitle = { .fontFamily = face, .fontSize = 15, .fontWeight = 500, .color = primary },
        .rowSubtitle = { .fontFamily = face, .fontSize = 12.5, .color = secondary },
        .rowIcon = magenta,
        .rowIconTile = argb(BrandColors::magenta, dark ? 0.24 : 0.12),
        .chevron = TalvioTheme::chevronColor(),
        .divider = TalvioTheme::divider(),
        .rowPressed = TalvioTheme::faintFill(),
        .badgeFill = magenta,
        .badgeText = { .fontFamily = face, .fontSize = 11, .fontWeight = 700, .color = white },

        .tileFill = TalvioTheme::cardBg(),
        .tileBorder = TalvioTheme::cardBorder(),
        .tileRadius = 18,
        .walletIcon = argb(AppColors::coinGold),
        .freeIcon = argb(AppColors::emerald),
        .tileValue = { .fontFamily = face, .fontSize = 24, .fontWeight = 700, .color = primary },
        .tileLabel = { .fontFamily = face, .fontSize = 12, .height = 1.3, .color = secondary },
        .resetIcon = secondary,
        .resetText = { .fontFamily = face, .fontSize = 12.5, .color = secondary },
        .getMoreFill = magenta,
        .getMoreText = { .fontFamily = face, .fontSize = 13, .fontWeight = 600, .color = white },

        .signOutAccent = red,
        .signOutFill = argb(AppColors::red, dark ? 0.14 : 0.08),
        .signOutBorder = argb(AppColors::red, 0.35),
        .signOutText = { .fontFamily = face, .fontSize = 16, .fontWeight = 600, .color = red },
    };
}
