/*
 * Holds the one set of colours, text styles and sizes that the older room's widgets read whenever
 * they measure or paint. The values come from the shared design tokens through argb, apart from
 * the sizes, the opacity and the transparent end of the gradient.
 */
#include "app/features/call/older_room/older_room_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle olderRoomText(double size, int weight, QColor colour)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = colour };
}

} // namespace

// Builds the style on the first call and returns the same constant object afterwards, so callers
// may keep the reference for as long as they like.
const OlderRoomStyle& OlderRoomStyle::standard()
{
    // Designated initialisers must follow the order of the struct's fields. Some sizes depend on
    // each other: controlsHeight 120 is the row's 24 top margin, an 80 high button (buttonSize 56
    // plus gap and label) and its 16 bottom margin.
    static const OlderRoomStyle style {
        .page = argb(AppColors::black),
        .errorPage = argb(BrandColors::magenta),
        .text = argb(AppColors::white),
        .muted = argb(AppColors::white60),
        .title = olderRoomText(18, 600, argb(AppColors::white)),
        .label = olderRoomText(12, 500, argb(AppColors::white)),
        .pillText = olderRoomText(14, 700, argb(AppColors::black)),
        .loading = olderRoomText(16, 500, argb(AppColors::white)),
        .pill = argb(AppColors::white),
        .pillInk = argb(AppColors::black),
        .unlimitedInk = argb(AppColors::leafGreen),
        .heartMark = argb(BrandColors::magenta),
        .badge = argb(AppColors::red),
        .verified = argb(AppColors::materialBlue),
        .excellent = argb(AppColors::leafGreen),
        .good = argb(AppColors::signalYellow),
        .fair = argb(AppColors::signalOrange),
        .poor = argb(AppColors::materialRed),
        .spinner = argb(AppColors::signalOrange),
        .shadeTop = QColor(Qt::transparent),
        .shadeBottom = argb(AppColors::black70),
        .button = argb(AppColors::white20),
        .buttonOff = argb(AppColors::white60),
        .unavailableOpacity = 0.4,
        .heartHighlight = argb(BrandColors::pink),
        .heartExtended = argb(AppColors::emerald),
        .heartOutline = argb(BrandColors::pink),
        .endCall = argb(AppColors::red),
        .countPill = argb(AppColors::black54),
        .edgeInset = 16,
        .barHeight = 64,
        .buttonSize = 56,
        .controlsHeight = 120,
    };
    return style;
}
