/*
 * Holds the one set of sizes, colours and text styles that the coach's card, upgrade card and
 * switch are drawn with. It is built on first use and then shared read-only through
 * CoachStyle::standard().
 */
#include "app/features/call/coach/coach_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle coachText(double size, int weight, QColor colour, double height = 0.0, double spacing = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .height = height,
        .letterSpacing = spacing,
        .color = colour };
}

CoachStyle coachStyle()
{
    // Shared by the accent, the label and the active switch, so these change together.
    const QColor magenta = argb(BrandColors::magenta);
    // The names must stay in the order in which the struct declares its fields, or this does not
    // compile. A field left out is not an error: it silently gets its default, such as 0 for a
    // size. Some values depend on each other: switchInset less cardShadowMargin, 16 - 12 = 4, is
    // where the development page puts the card's left edge.
    return {
        .cardFill = argb(AppColors::white, 0.92),
        .cardBorder = argb(BrandColors::magenta, 0.25),
        .cardBorderWidth = 1.0,
        .cardRadius = 16,
        .cardShadow = { BoxShadow { .color = argb(BrandColors::magenta, 0.15), .offset = { 0, 4 }, .blurRadius = 20 } },
        .cardShadowMargin = 12,
        .cardPadding = 16,
        .cardMaxWidth = 340,
        .headerGap = 10,
        .iconBox = 28,
        .iconBoxRadius = 8,
        .iconBoxFill = argb(BrandColors::magenta, 0.1),
        .iconSize = 16,
        .accent = magenta,
        .labelGap = 8,
        .label = coachText(11, 800, magenta, 0.0, 0.8),
        .body = coachText(14, 500, argb(AppColors::black, 0.75), 1.4),
        .pillPlenty = argb(AppColors::greyText),
        .pillLow = argb(AppColors::signalOrange),
        .pillFillOpacity = 0.15,
        .pillText = coachText(11, 700, argb(AppColors::greyText)),
        .pillHeight = 20,
        .pillPadding = 8,

        .buttonHeight = 40,
        .buttonPadding = 18,
        .buttonIconSize = 16,
        .buttonGap = 6,
        .buttonText = coachText(14, 600, argb(AppColors::white)),
        .buttonTextColour = argb(AppColors::white),

        .switchSize = 64,
        .switchLogoSize = 44,
        .switchActiveFill = magenta,
        .switchLogo = argb(AppColors::white),
        .switchLogoAccentActive = magenta,
        .switchLogoAccentIdle = argb(AppColors::black),
        .switchInset = 16,
    };
}

} // namespace

const CoachStyle& CoachStyle::standard()
{
    // Initialised once, even if several threads ask at the same time, and kept until the program
    // ends, so callers may hold on to the reference.
    static const CoachStyle style = coachStyle();
    return style;
}
