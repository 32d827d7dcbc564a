/*
 * Holds the one set of colours, sizes and text styles that the Connect tab's widgets read. Callers
 * go through ConnectHomeStyle::standard(), which builds the set on first use from the shared
 * colour tokens and then hands out the same object.
 */
#include "app/features/connect/home/connect_home_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family so that the tab's texts differ only in size, weight, colour and height. A
// caller that names no height passes 0.0. There is no parameter for italics, which is why
// verseText is written out in full below.
TextStyle connectText(double size, int weight, QRgb color, double height = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .height = height,
        .color = argb(color) };
}

ConnectHomeStyle connectHomeStyle()
{
    // Designated initializers must follow the order in which the struct declares its fields, so a
    // new field goes at the same place in both. A field left out here still compiles: an int
    // becomes 0 and a QColor is invalid. Several fields share a value on purpose of use, not by
    // link: selectedFill, stepIcon and accent are each magenta, and changing one leaves the others
    // alone. A selected card is 76 high against 64, so selecting one needs 12 more in height.
    return {
        .page = argb(AppColors::nearBlack),
        .gradientTop = argb(AppColors::black40),
        .gradientBottom = argb(AppColors::black, 0.6),
        .placeholderIcon = argb(AppColors::white30),
        .placeholderIconSize = 48,
        .placeholderText = connectText(14, 500, AppColors::white50),
        .spinner = argb(AppColors::white),
        .sideMargin = 16,
        .bottomMargin = 24,
        .contentSlide = 15,
        .title = connectText(22, 700, AppColors::white),
        .subtitle = connectText(14, 500, AppColors::white70),
        .chipFill = argb(AppColors::white15),
        .chipBorder = argb(AppColors::white25),
        .cardHeight = 64,
        .selectedCardHeight = 76,
        .cardRadius = 20,
        .cardSpacing = 10,
        .cardFill = argb(AppColors::white15),
        .cardBorder = argb(AppColors::white20),
        .selectedFill = argb(BrandColors::magenta),
        .selectedBorder = argb(AppColors::raspberry),
        .cardName = connectText(17, 600, AppColors::white50),
        .selectedName = connectText(20, 700, AppColors::white),
        .actionHeight = 76,
        .actionRadius = 20,
        .actionTitle = connectText(17, 700, AppColors::white),
        .actionSubtitle = connectText(13, 500, AppColors::white70),
        .chevron = argb(AppColors::white70),
        .busyOpacity = 0.6,
        .buttonHeight = 52,
        .buttonLabel = connectText(15, 600, AppColors::white),
        .sheetBarrier = argb(AppColors::black, 0.25),
        .guidelinesBarrier = argb(AppColors::black, 0.5),
        .sheetPanel = argb(AppColors::sheetDark),
        .sheetHandle = argb(AppColors::white30),
        .sheetRadius = 24,
        .sheetTitle = connectText(18, 700, AppColors::white),
        .primaryFill = argb(AppColors::white),
        .primaryText = argb(AppColors::black),
        .outline = argb(AppColors::white),
        .snackFailure = argb(AppColors::red),
        .snackText = argb(AppColors::white),
        .guidelinesTitle = connectText(22, 700, AppColors::white),
        .guidelinesLine = connectText(14, 500, AppColors::white70),
        .guidelineText = connectText(14, 400, AppColors::white, 1.4),
        .guidelineTile = argb(AppColors::white15),
        .verseText = TextStyle { .fontFamily = FontFamilies::poppins,
            .fontSize = 12,
            .fontWeight = 400,
            .height = 1.3,
            .color = argb(AppColors::white70),
            .italic = true },
        .verseLink = connectText(12, 500, AppColors::white70),
        .verseIcon = argb(AppColors::white70),
        .navyPanel = argb(AppColors::midnightNavy),
        .sheetBody = connectText(15, 400, AppColors::white70, 1.5),
        .sheetReference = connectText(20, 700, AppColors::white),
        .frostedPanel = argb(AppColors::sheetDark),
        .optionFill = argb(AppColors::white8),
        .optionTitle = connectText(16, 600, AppColors::white),
        .optionSubtitle = connectText(13, 400, AppColors::white60),
        .stepTile = argb(AppColors::magenta15),
        .stepIcon = argb(BrandColors::magenta),
        .accent = argb(BrandColors::magenta),
    };
}

} // namespace

const ConnectHomeStyle& ConnectHomeStyle::standard()
{
    // A function-local static is initialized once, even when threads race for the first call. The
    // reference stays valid until static destruction, so widgets may keep it instead of copying
    // the struct.
    static const ConnectHomeStyle style = connectHomeStyle();
    return style;
}
