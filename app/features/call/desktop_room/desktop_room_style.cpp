/*
 * Holds the colours, sizes and text styles of the desktop room in one read-only table.
 * desktopRoomStyle() fills the struct from the app's colour tokens, desktopRoomText() shortens its
 * many text entries, and standard() keeps the finished table for the whole run. Callers only read
 * it through a const reference, so a change made here reaches every view that uses the entry.
 */
#include "app/features/call/desktop_room/desktop_room_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// All these texts share the Poppins family, so an entry names only size, weight, colour and line
// height. An entry that leaves out height, as the button label does, passes 0.0.
TextStyle desktopRoomText(double size, int weight, QRgb color, double height = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .height = height,
        .color = argb(color) };
}

// C++ wants these initializers in the order in which the struct declares its members. A member
// left out here still compiles and starts as zero or an invalid colour, so a new field needs its
// own line.
DesktopRoomStyle desktopRoomStyle()
{
    // One value feeds the accent, the back button and ownBubble, so the three change together.
    const QColor accent = argb(BrandColors::magenta);
    return {
        .callBackground = argb(AppColors::callNight),
        .accent = accent,
        .spinnerDiameter = 40,
        .spinnerStroke = 3.5,
        .connectingTitle = desktopRoomText(18, 600, AppColors::white, 1.3),
        .connectingHint = desktopRoomText(14, 400, AppColors::white60, 1.4),
        .spinnerToTitle = 24,
        .titleToHint = 8,
        .waitingIconSize = 48,
        .waitingIconToText = 8,
        .errorBackground = argb(AppColors::midnightNavy),
        .errorIcon = argb(AppColors::red),
        .errorIconSize = 64,
        .errorMaxWidth = 480,
        .errorPadding = 32,
        .errorText = desktopRoomText(16, 500, AppColors::white, 1.45),
        .iconToText = 20,
        .textToButton = 28,
        .backButton = { .fill = accent,
            .disabledFill = accent,
            .foreground = argb(AppColors::white),
            .disabledForeground = argb(AppColors::white),
            .height = 48,
            .radius = 24,
            .horizontalPadding = 32,
            .label = desktopRoomText(16, 600, AppColors::white) },
        .strikeWarning = argb(AppColors::signalOrange),
        .strikeSevere = argb(AppColors::red),
        .bannerText = argb(AppColors::white),
        .bannerMessage = desktopRoomText(14, 600, AppColors::white, 1.3),
        .bannerStrikes = desktopRoomText(12, 500, AppColors::white, 1.3),
        .bannerIconSize = 22,
        .bannerPadding = 12,
        .bannerGap = 10,
        .bannerRadius = 12,
        .bannerInset = 16,
        .edgeInset = 16,
        .heartColumnBottom = 88,
        .heartColumnBottomExpanded = 272,
        .heartColumnMoveMs = 350,
        .chatColumnRight = 88,
        .chatColumnBottom = 88,
        .chatColumnGap = 12,
        .icebreakerInset = 24,
        .icebreakerTop = 120,
        .sheetBackground = argb(AppColors::midnightNavy),
        .sheetHandle = argb(AppColors::white30),
        .sheetDivider = argb(AppColors::white12),
        .ownBubble = accent,
        .partnerBubble = argb(AppColors::duskIndigo),
        .sheetRadius = 20,
        .sheetTitle = desktopRoomText(18, 600, AppColors::white, 1.3),
        .sheetEmpty = desktopRoomText(14, 400, AppColors::white60, 1.4),
        .bubbleSender = desktopRoomText(11, 500, AppColors::white60, 1.3),
        .bubbleText = desktopRoomText(15, 400, AppColors::white, 1.4),
        .bubbleRadius = 16,
        .bubblePadding = 12,
        .bubbleGap = 8,
        .bubbleMaxShare = 0.7,
        .sheetInitial = 0.6,
        .sheetMinimum = 0.3,
        .sheetMaximum = 0.85,
    };
}

} // namespace

const DesktopRoomStyle& DesktopRoomStyle::standard()
{
    // Built on the first call and kept until the program ends, so references already handed out
    // stay valid.
    static const DesktopRoomStyle style = desktopRoomStyle();
    return style;
}
