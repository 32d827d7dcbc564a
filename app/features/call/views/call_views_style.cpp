/*
 * Fills one table with the colours, sizes, text styles and durations of the call views. Two
 * helpers make the faded colours and the text styles, callViewsStyle() sets them into the table,
 * and standard() builds that table once and gives every caller the same constant object. Nothing
 * refreshes it afterwards, so a value that should change while the program runs can't live here.
 */
#include "app/features/call/views/call_views_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Multiplies the colour's own alpha by opacity instead of replacing it, so a token that is already
// translucent gets fainter: alpha 0.5 with opacity 0.7 gives 0.35. An opaque token simply ends up
// at opacity, and the default of 1.0 leaves the alpha as it was.
QColor callViewsColour(QRgb colour, double opacity = 1.0)
{
    QColor value = argb(colour);
    value.setAlphaF(value.alphaF() * opacity);
    return value;
}

// Only some texts set a height: the title passes 1.3, while countText leaves it at 0.0, and that
// zero goes into the TextStyle unchanged.
TextStyle callViewsText(const QString& family, double size, int weight, QColor colour, double height = 0.0)
{
    return TextStyle {
        .fontFamily = family, .fontSize = size, .fontWeight = weight, .height = height, .color = colour
    };
}

// Some of these numbers fit together though nothing computes one from another. clusterRadius 32 is
// half of buttonSize 56 plus clusterPadding 4, and badgeRadius 10 is half of badgeMinSize 20.
// Changing one of them alone breaks that relation without any error.
CallViewsStyle callViewsStyle()
{
    const QColor white = argb(AppColors::white);
    // The names must come in the order in which CallViewsStyle declares its fields, or this does
    // not compile, so a new field goes to the same place in both. Leaving a field out still
    // compiles: a number becomes 0 and a QColor becomes invalid. The braces also refuse narrowing,
    // so an int field can't be given 12.5.
    return {
        .glassBorder = argb(AppColors::white15),
        .glassBorderWidth = 0.5,
        .glassShadow = { BoxShadow { .color = argb(AppColors::black27), .offset = { 0, 4 }, .blurRadius = 16 } },

        .topBarHeight = 60,
        .topBarPadding = 16,
        .title = callViewsText(FontFamilies::chillax, 24, 600, white, 1.3),
        .countText = callViewsText(FontFamilies::poppins, 12, 600, white),
        .countRadius = 12,
        .countPadding = 8,
        .verified = argb(AppColors::lightBlue),
        .verifiedSize = 16,
        .statusBadge = callViewsColour(AppColors::materialRed, 0.7),
        .statusBadgeRadius = 4,
        .statusIconSize = 14,
        .statusBadgePadding = 4,
        .pillHeight = 36,
        .pillRadius = 20,
        .pillPadding = 14,
        .pillGap = 6,
        .qualityDot = 8,
        .pillIconSize = 16,
        .pillText = callViewsText(FontFamilies::poppins, 14, 600, white),
        .openFill = callViewsColour(AppColors::emerald, 0.7),
        .criticalFill = argb(AppColors::red),
        .warningFill = callViewsColour(AppColors::amber, 0.7),
        .qualityGood = argb(AppColors::leafGreen),
        .qualityFair = argb(AppColors::signalYellow),
        .qualityPoor = argb(AppColors::signalOrange),
        .qualityLost = argb(AppColors::materialRed),

        .buttonSize = 56,
        .buttonIconSize = 28,
        .clusterRadius = 32,
        .clusterPadding = 4,
        .clusterGap = 4,
        .buttonFill = white,
        .buttonIcon = argb(AppColors::black),
        .buttonIconInactive = callViewsColour(AppColors::black, 0.5),
        .onColour = white,
        .chevronBorder = argb(AppColors::white25),
        .chevronBorderWidth = 1.0,
        .endCallFill = argb(AppColors::materialRed),
        .utilityInactiveFill = argb(AppColors::white30),
        .utilityInactiveIcon = callViewsColour(AppColors::white, 0.8),
        .utilityLeftInset = 88,
        .toggleMs = 200,
        .iconSwitchMs = 200,
        .trayFadeMs = 250,
        .trayGrowMs = 300,
        .badgeFill = argb(BrandColors::magenta),
        .badgeBorder = white,
        .badgeMinSize = 20,
        .badgeRadius = 10,
        .badgeBorderWidth = 2,
        .badgeOutside = 2,
        .badgeText = callViewsText(FontFamilies::poppins, 11, 700, white),

        .bannerPoor = callViewsColour(AppColors::red, 0.9),
        .bannerFair = callViewsColour(AppColors::amber, 0.9),
        .bannerRadius = 12,
        .bannerPadding = 12,
        .bannerIconSize = 20,
        .bannerGap = 10,
        .bannerText = callViewsText(FontFamilies::poppins, 13, 500, white, 1.35),

        .audioPage = argb(AppColors::nearBlack),
        .avatarSize = 140,
        .avatarBorder = callViewsColour(AppColors::white, 0.24),
        .avatarBorderWidth = 3,
        .initialsFill = callViewsColour(BrandColors::skyBlue, 0.3),
        .initials = callViewsText(FontFamilies::poppins, 48, 600, white),
        .audioName = callViewsText(FontFamilies::chillax, 28, 600, white, 1.3),
        .audioElapsed = callViewsText(FontFamilies::poppins, 18, 400, argb(AppColors::white60)),
        .audioButtonSize = 72,
        .audioIconSize = 30,
        .audioInactiveFill = argb(AppColors::white15),
        .audioLabel = callViewsText(FontFamilies::poppins, 13, 400, argb(AppColors::white60)),
        .audioLabelGap = 8,
        .audioBottomInset = 40,

        .tilePanel = argb(AppColors::nearBlack),
        .tileRadius = 12,
        .smallTileRadius = 8,
        .tileBorder = argb(AppColors::white20),
        .tileBorderWidth = 1.0,
        .speakerBorder = argb(AppColors::leafGreen),
        .speakerBorderWidth = 2.5,
        .placeholderFill = argb(AppColors::white15),
        .placeholderText = callViewsText(FontFamilies::poppins, 22, 600, white),
        .micOffMark = argb(AppColors::materialRed),
        .micBadgeFill = argb(AppColors::black54),
        .micBadgeSize = 24,
        .micBadgeInset = 8,
        .tileName = callViewsText(FontFamilies::poppins, 12, 500, white),
        .nameShade = argb(AppColors::black70),
        .nameShadeHeight = 32,
        .stripCaption = callViewsText(FontFamilies::poppins, 14, 600, argb(AppColors::white70)),
        .statusIcon = argb(AppColors::white60),
        .statusIconSizeLarge = 48,
        .statusGap = 8,
        .statusText = callViewsText(FontFamilies::poppins, 14, 500, argb(AppColors::white70)),
        .layoutGap = 8,
        .switchButtonSize = 36,
        .switchIconSize = 20,
        .switchButtonFill = argb(AppColors::black54),
        .targetFill = argb(AppColors::white25),
        .targetBorder = argb(AppColors::white50),
        .targetBorderWidth = 2.5,
        .targetRadius = 16,
        .targetGlow = argb(AppColors::white30),
        .minimizedSize = 48,
        .layoutBackdrop = argb(AppColors::black),
        .layoutFadeMs = 300,
        .tileFadeMs = 350,
        .floatingFadeMs = 300,
        .arrangementFadeMs = 400,

        .pickerPanel = white,
        .pickerTileFill = argb(AppColors::paleGrey),
        .pickerTitle = callViewsText(FontFamilies::poppins, 18, 600, argb(AppColors::darkText)),
        .pickerRadius = 20,
        .pickerInset = 20,
        .pickerGap = 12,
        .pickerTitleHeight = 32,
        .pickerMaxWidth = 600,
        .pickerEmojiPoints = 32,

        .longPressMs = 500,
    };
}

} // namespace

// The reference stays valid until the program's static objects are destroyed, so a painter can
// take it on each paint without copying the table.
const CallViewsStyle& CallViewsStyle::standard()
{
    // Built by the first call and not at program start, so it does not depend on the order in
    // which other files set up their static objects. The language runs this initialisation once
    // even if several threads arrive together.
    static const CallViewsStyle style = callViewsStyle();
    return style;
}
