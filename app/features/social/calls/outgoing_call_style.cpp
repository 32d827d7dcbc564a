/*
 * Holds the fixed colours, sizes and timings of the ringing screen, built afresh on each call to
 * standard().
 */
#include "app/features/social/calls/outgoing_call_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle outgoingCallText(double size, int weight, QRgb color)
{
    return TextStyle {
        .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = argb(color)
    };
}

} // namespace

OutgoingCallStyle OutgoingCallStyle::standard()
{
    // Designated initialisers must keep the struct's field order. The pulse limits are factors of
    // avatarSize, so 140 px swings between 133 and 147; pulseMs covers one direction only, and the
    // screen doubles it for a full cycle.
    return {
        .page = argb(AppColors::nearBlack),
        .avatarSize = 140,
        .initialsFill = argb(BrandColors::skyBlue),
        .initials = outgoingCallText(48, 600, AppColors::white),
        .name = outgoingCallText(28, 600, AppColors::white),
        .status = outgoingCallText(16, 400, AppColors::white70),
        .avatarToName = 32,
        .nameToStatus = 8,
        .endButtonSize = 70,
        .endButtonFill = argb(AppColors::red),
        .endButtonIcon = argb(AppColors::white),
        .endLabel = outgoingCallText(14, 500, AppColors::white70),
        .endButtonBottom = 64,
        .pulseMin = 0.95,
        .pulseMax = 1.05,
        .pulseMs = 1200,
    };
}
