/*
 * Builds the full set of colours, text styles and sizes for the intake screens as one plain value.
 * current() fills every field; whiteSheet() starts from that result and replaces the sheet's
 * colours with fixed ones. Only the sheet and entry fields depend on the light or dark theme, the
 * others take fixed palette colours. The value is a snapshot, so a widget that keeps one has to
 * ask again to pick up a theme change.
 */
#include "app/features/intake/intake_style.h"

#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family for every intake text. The height stays 0.0 unless a style passes one, as
// the info text does with 1.4.
TextStyle intakeText(double size, int weight, const QColor& color, double height = 0.0)
{
    return TextStyle {
        .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .height = height, .color = color
    };
}

} // namespace

IntakeStyle IntakeStyle::current()
{
    // Read once and used directly for the entry icon and its tint alone; the other sheet colours
    // get their light or dark value from the TalvioTheme getters.
    const bool dark = TalvioTheme::isDark();
    const QColor white = argb(AppColors::white);
    const QColor magenta = argb(BrandColors::magenta);
    const QColor sky = argb(BrandColors::skyBlue);
    // The day inks come from AppColors rather than TalvioTheme, so a dark theme cannot change the
    // text on the pale free-text page.
    const QColor dayInk = argb(AppColors::darkText);
    const QColor daySecondaryInk = argb(AppColors::greyText);
    // Designated initialisers have to follow the order in which the struct declares its fields. A
    // field left out here still compiles but becomes 0 or an invalid QColor, so a new field needs
    // an entry as well. Some sizes belong together: the skip button's radius of 17 is half its
    // height of 34, which gives it fully round ends, so change both at once.
    return {
        .page = magenta,
        .onPage = white,
        .onPageDim = argb(AppColors::white70),
        .onPageFaint = argb(AppColors::white50),
        .sidePadding = 20,
        .headerHeight = 64,
        .backIconSize = 22,
        .title = intakeText(20, 600, white),
        .counter = intakeText(13, 400, argb(AppColors::white70)),
        .skipFill = white,
        .skipLabel = intakeText(12, 600, magenta),
        .skipHeight = 34,
        .skipRadius = 17,
        .info = intakeText(14, 400, argb(AppColors::white96), 1.4),
        .infoIconSize = 18,
        .frostFill = argb(AppColors::white12),
        .frostBorder = argb(AppColors::white20),
        .frostRadius = 16,
        .frostBlur = 12,
        .cardHeading = intakeText(16, 600, white),
        .fieldFill = argb(AppColors::white12),
        .fieldBorder = argb(AppColors::white30),
        .fieldFocusBorder = white,
        .fieldRadius = 12,
        .fieldHeight = 56,
        .fieldText = intakeText(20, 600, white),
        .fieldPlaceholder = argb(AppColors::white50),
        .dobBoxWidth = 84,
        .hint = intakeText(12, 400, argb(AppColors::white60)),
        .error = intakeText(13, 600, white),
        .primaryFill = white,
        .primaryLabel = intakeText(16, 600, magenta),
        .primaryHeight = 56,
        .primaryRadius = 16,
        .savingVeil = argb(AppColors::black40),

        .tileFill = argb(AppColors::white12),
        .tileBorder = argb(AppColors::white20),
        .tileSelectedFill = white,
        .tileLabel = intakeText(16, 500, white),
        .tileSelectedText = magenta,
        .tileHeight = 56,
        .tileRadius = 14,
        .tileGap = 10,
        .radioSize = 22,

        .rowText = intakeText(15, 400, white),
        .rowHeight = 52,
        .divider = argb(AppColors::white12),

        // The free-text page is pale blue to white at every hour: its ink is the day palette's.
        .questionTop = argb(AppColors::paleSky),
        .questionBottom = white,
        .questionAccent = sky,
        .questionIcon = sky,
        .questionKicker = intakeText(15, 600, dayInk),
        .questionTitle = intakeText(26, 700, dayInk, 1.2),
        .questionPrompt = intakeText(16, 400, daySecondaryInk, 1.4),
        .questionCounter = intakeText(12, 400, daySecondaryInk),
        .progressTrack = argb(AppColors::line),
        .progressFill = sky,
        .progressDot = white,
        .answerCard = argb(AppColors::white96),
        .answerBorder = argb(AppColors::cardBorder),
        .answerText = intakeText(16, 400, dayInk, 1.4),
        .answerHint = argb(AppColors::lightGrey),
        .nextFill = sky,
        .nextLabel = intakeText(15, 600, white),
        .saveSkipLabel = intakeText(13, 600, sky),

        .avatarSize = 160,
        .avatarRingSize = 180,
        .avatarRing = argb(AppColors::white50),
        .avatarFill = argb(AppColors::white20),
        .avatarVeil = argb(AppColors::black, 0.5),
        .badgeFill = white,
        .badgeIcon = magenta,
        .avatarCaption = intakeText(15, 500, argb(AppColors::white96)),
        .laterLabel = intakeText(15, 500, argb(AppColors::white70)),
        .uploadedSnack = argb(AppColors::leafGreen),
        .failedSnack = argb(AppColors::red),

        .sheetFill = TalvioTheme::modalBg(),
        .sheetHandle = TalvioTheme::textTertiary(),
        .sheetTitle = intakeText(18, 600, TalvioTheme::textPrimary()),
        .entryTitle = intakeText(16, 600, TalvioTheme::textPrimary()),
        .entrySubtitle = intakeText(13, 400, TalvioTheme::textSecondary()),
        .entryIconTint = argb(BrandColors::magenta, dark ? 0.25 : 0.1),
        .entryIcon = dark ? argb(BrandColors::pink) : magenta,
        .sheetRadius = 24,
    };
}

// Overrides the seven sheet and entry colours and leaves sizes, weights and the corner radius as
// current() set them. A sheet colour added to current() that follows the theme needs an override
// here too, or it would turn dark on the white sheet.
IntakeStyle IntakeStyle::whiteSheet()
{
    IntakeStyle style = current();
    const QColor magenta = argb(BrandColors::magenta);
    style.sheetFill = argb(AppColors::white);
    style.sheetHandle = argb(AppColors::lightGrey);
    // Only the colour member is replaced, so the title keeps its size of 20 less 2, that is 18,
    // and its weight of 600 from current().
    style.sheetTitle.color = argb(AppColors::darkText);
    style.entryTitle.color = argb(AppColors::darkText);
    style.entrySubtitle.color = argb(AppColors::greyText);
    // The same tint and icon as the light branch of current(); under a dark theme the copied style
    // holds the 0.25 tint and the pink icon until these two lines replace them.
    style.entryIconTint = argb(BrandColors::magenta, 0.1);
    style.entryIcon = magenta;
    return style;
}
