/*
 * Turns the app's colour tokens into the one set of colours, text styles, sizes and fade time that
 * the picker's widgets and its map draw with. current() takes no input and builds a fresh value
 * per call, so a widget that keeps a copy does not follow later changes. Tokens reused at full
 * strength become locals first, while tints such as the card's shadow are made in place with an
 * opacity.
 */
#include "app/features/connect/map/location_map_picker_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/place_colors.h"

namespace {

TextStyle mapPickerText(double size, int weight, const QColor& color)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = color };
}

} // namespace

LocationMapPickerStyle LocationMapPickerStyle::current()
{
    const QColor accent = argb(BrandColors::magenta);
    const QColor white = argb(AppColors::white);
    const QColor black = argb(AppColors::black);
    const QColor grey = argb(AppColors::skipGrey);
    const QColor blue = argb(AppColors::materialBlue);
    // Designated initialisers have to keep the header's field order, or C++20 rejects them. A
    // field left out here still compiles and ends up empty, which for a height means 0.
    return {
        .accent = accent,
        .onAccent = white,
        .card = white,
        .cardShadow = argb(AppColors::black, 0.16),
        .divider = argb(AppColors::black, 0.08),
        .icon = argb(AppColors::nearBlack),
        .mutedIcon = grey,
        .myLocationKnown = blue,
        .handle = argb(AppColors::skipGreyLight),
        .pill = argb(AppColors::black, 0.75),
        .radiusPillFill = argb(BrandColors::magenta, 0.12),
        .placeText = mapPickerText(15, 500, black),
        .placeHint = mapPickerText(15, 400, grey),
        .fieldText = mapPickerText(15, 400, black),
        .resultText = mapPickerText(14, 400, black),
        .hintPill = mapPickerText(13, 500, white),
        .bubbleText = mapPickerText(12, 500, white),
        .panelTitle = mapPickerText(17, 600, black),
        .radiusPill = mapPickerText(14, 600, accent),
        .bound = mapPickerText(12, 400, grey),
        .toggle = mapPickerText(12, 600, accent),
        .confirm = mapPickerText(16, 600, white),
        .cardRadius = 16,
        .panelRadius = 24,
        .sideMargin = 16,
        .barHeight = 52,
        .resultsMaxHeight = 280,
        .myLocationSize = 48,
        .bubbleFadeMs = 200,
        .map = {
            .background = argb(PlaceColors::mapGround),
            .circleFill = argb(BrandColors::magenta, 0.15),
            .circleOutline = accent,
            .deviceDot = blue,
            .deviceRing = white,
            .deviceGlow = argb(AppColors::materialBlue, 0.35),
            .attributionFill = argb(AppColors::white, 0.8),
            .attributionText = argb(AppColors::nearBlack),
        },
    };
}
