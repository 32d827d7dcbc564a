/*
 * Gathers every colour, size and text style of the settings pages into one SettingsStyle value.
 * The values come from three places: TalvioTheme's getters, which are asked at the moment of the
 * call; fixed palette and brand constants turned into QColor by argb; and plain numbers. Nothing
 * is cached here, so a caller that keeps the result keeps the look of that moment and has to call
 * current() again to follow a change of theme.
 */
#include "app/features/settings/settings_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

// The initializers name their fields, and C++ wants them in the order the struct declares them:
// moving a field in the header means moving its line here too, and the same holds inside the
// nested text and button styles. A field left out would compile and silently take its default.
SettingsStyle SettingsStyle::current()
{
    // Read only for the tint of the icon tiles, 0.24 in the dark theme and 0.14 in the light one.
    // The other values that differ between the themes already come resolved from TalvioTheme.
    const bool dark = TalvioTheme::isDark();
    const QString& face = FontFamilies::poppins;
    // These two follow the theme, so they belong to text on themed surfaces: the settings list and
    // the support form. The personal data page uses the fixed inks below instead.
    const QColor primary = TalvioTheme::textPrimary();
    const QColor secondary = TalvioTheme::textSecondary();
    // The same in both themes. It serves as accent, as the border of an open dropdown and a
    // focused field, as the update button's fill and as the developer page's background, so a
    // change here reaches all of them.
    const QColor magenta = argb(BrandColors::magenta);
    // Used both as a background (the personal data page) and as the foreground on magenta (the
    // update button, the developer page); the two uses have to be separated before either can
    // change alone.
    const QColor white = argb(AppColors::white);
    // The personal data page is white by day and by night.
    const QColor ink = argb(AppColors::darkText);
    // Fixed like the ink above it: a secondary colour taken from the theme would change with the
    // dark palette while the page beneath it stays white.
    const QColor inkSecondary = argb(AppColors::greyText);
    return {
        .pagePadding = 20,
        .cardGap = 16,
        .title = { .fontFamily = face, .fontSize = 20, .fontWeight = 600, .color = primary },
        .headerIcon = TalvioTheme::headerIcon(),
        .cardPadding = 16,
        .cardFill = TalvioTheme::cardBg(),
        .cardRim = TalvioTheme::cardBorder(),
        .cardRadius = 20,
        .tileSize = 32,
        .tileRadius = 9,
        .tileTint = dark ? 0.24 : 0.14,
        .cardTitle = { .fontFamily = face, .fontSize = 15, .fontWeight = 600, .color = primary },
        .rowTitle = { .fontFamily = face, .fontSize = 15, .fontWeight = 500, .color = primary },
        .rowSubtitle = { .fontFamily = face, .fontSize = 12.5, .height = 1.35, .color = secondary },
        .rowIcon = TalvioTheme::iconSecondary(),
        .chevron = TalvioTheme::chevronColor(),
        .divider = TalvioTheme::divider(),
        .rowPressed = TalvioTheme::faintFill(),
        .aiAccent = magenta,
        .accountAccent = argb(AppColors::emerald),
        .preferencesAccent = argb(AppColors::connectionBlue),
        .developerAccent = argb(AppColors::amber),
        .entryMs = 400,
        .entrySlide = 0.12,

        .heading = { .fontFamily = face, .fontSize = 20, .fontWeight = 600, .color = primary },
        .intro = { .fontFamily = face, .fontSize = 14, .height = 1.45, .color = secondary },
        .dropdownHeight = 48,
        .dropdownListGap = 52,
        .dropdownRadius = 12,
        .dropdownText = { .fontFamily = face, .fontSize = 15, .color = primary },
        .dropdownHint = TalvioTheme::textHint(),
        .dropdownFill = TalvioTheme::inputFill(),
        .dropdownBorder = TalvioTheme::inputBorder(),
        .dropdownOpenBorder = magenta,
        // The dictation field is light at every hour: the dark palette's secondary text would
        // vanish on it.
        .fieldHint = TalvioTheme::textSecondaryOnLight(),

        .personalDataPage = white,
        .sectionTitle = { .fontFamily = face, .fontSize = 18, .fontWeight = 600, .color = ink },
        .sectionLine = { .fontFamily = face, .fontSize = 13, .color = inkSecondary },
        .fieldLabel = { .fontFamily = face, .fontSize = 13, .fontWeight = 500, .color = inkSecondary },
        .fieldText = { .fontFamily = face, .fontSize = 15, .color = ink },
        .fieldFill = argb(AppColors::paleGrey),
        .fieldBorder = argb(AppColors::line),
        .fieldFocus = magenta,
        .fieldHeight = 48,
        .fieldRadius = 12,
        .updateButton = FilledButton::Style { .fill = magenta,
            .disabledFill = argb(BrandColors::magenta, 0.6),
            .foreground = white,
            .disabledForeground = white,
            .height = 50,
            .radius = 14,
            .loaderSize = 20,
            .loaderColor = white,
            .label = { .fontFamily = face, .fontSize = 16, .fontWeight = 600, .color = white },
            .fullWidth = true,
            .haptic = true },
        .switchTitle = { .fontFamily = face, .fontSize = 16, .fontWeight = 600, .color = ink },
        .switchLine = { .fontFamily = face, .fontSize = 13, .height = 1.35, .color = inkSecondary },
        .rule = argb(AppColors::line),
        .deleteTitle = { .fontFamily = face, .fontSize = 16, .fontWeight = 600, .color = ink },
        .deleteLine = { .fontFamily = face, .fontSize = 13, .height = 1.35, .color = inkSecondary },
        .deleteWarning
        = { .fontFamily = face, .fontSize = 13, .fontWeight = 500, .color = argb(AppColors::destructive) },
        .deleteArrow = ink,

        .developerPage = magenta,
        .developerCard = argb(AppColors::white, 0.10),
        .developerCardBorder = argb(AppColors::white20),
        .developerCardRadius = 14,
        .developerWarning = { .fontFamily = face, .fontSize = 18, .fontWeight = 700, .color = white },
        .developerText = { .fontFamily = face, .fontSize = 14, .height = 1.4, .color = white },
        .developerCardTitle = { .fontFamily = face, .fontSize = 16, .fontWeight = 600, .color = white },
        .developerCardLine = { .fontFamily = face, .fontSize = 13, .height = 1.35, .color = argb(AppColors::white70) },
        .developerNote = { .fontFamily = face, .fontSize = 12, .color = argb(AppColors::white70), .italic = true },
        .radioRing = white,
    };
}
