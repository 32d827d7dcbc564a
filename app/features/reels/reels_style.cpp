/*
 * Builds the one set of colours and text styles that the reels widgets read. The values are fixed
 * in code and do not follow a palette.
 */
#include "app/features/reels/reels_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// The styles built here share one font family and differ only in size, weight and colour.
TextStyle reelsText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

const ReelsStyle& ReelsStyle::current()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The named initializers must stay in the order in which the struct declares its
    // fields, or C++ rejects them.
    static const ReelsStyle style {
        .page = argb(AppColors::black),
        .ink = argb(AppColors::white),
        .dimInk = argb(AppColors::white70),
        .faint = argb(AppColors::white30),
        .liked = argb(AppColors::reelsLikePink),
        .scrim = argb(AppColors::black70),
        .chip = argb(AppColors::white20),
        .playMark = argb(AppColors::white60),
        .sheet = argb(AppColors::midnightNavy),
        .accent = argb(BrandColors::magenta),
        .names = reelsText(15, 700, argb(AppColors::white)),
        .caption = reelsText(14, 400, argb(AppColors::white)),
        .chipText = reelsText(12, 600, argb(AppColors::white)),
        .label = reelsText(12, 600, argb(AppColors::white)),
        .title = reelsText(20, 700, argb(AppColors::white)),
        .body = reelsText(14, 400, argb(AppColors::white70)),
        .rowTitle = reelsText(16, 600, argb(AppColors::white)),
        .rowText = reelsText(13, 400, argb(AppColors::white60)),
    };
    return style;
}
