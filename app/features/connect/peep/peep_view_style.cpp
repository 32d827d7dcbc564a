/*
 * Supplies the one set of sizes, colours and timings that the peep widgets read when they are
 * built and painted.
 */
#include "app/features/connect/peep/peep_view_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

const PeepViewStyle& PeepViewStyle::standard()
{
    // Built on the first call and shared by reference afterwards. Designated initialisers must
    // keep the order of the struct's fields.
    static const PeepViewStyle style {
        .amber = argb(AppColors::peepAmber),
        .selfieFrame = QSize(72, 96),
        .selfieBorder = 2.0,
        .selfieRadius = 12.0,
        .glowReach = 10.0,
        .glowOpacity = 0.45,
        .selfieToText = 12,
        .selfieText = TextStyle { .fontFamily = FontFamilies::poppins,
            .fontSize = 14,
            .fontWeight = 600,
            .color = argb(AppColors::peepAmber) },
        .partnerFadeMs = 800,
    };
    return style;
}
