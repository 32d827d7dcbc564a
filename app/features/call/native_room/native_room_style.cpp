/*
 * Holds the native room's measures, durations, colours and notice text in one shared, constant
 * style. The layers read it for both layout and motion, so a changed value takes effect in each
 * place that uses it.
 */
#include "app/features/call/native_room/native_room_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

// Fixes the font family, so callers choose just size, weight and colour.
TextStyle nativeRoomText(double size, int weight, QColor colour)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = colour };
}

} // namespace

const NativeRoomStyle& NativeRoomStyle::standard()
{
    // Built on the first call and shared from then on, so returning a reference is sound. Some
    // values depend on each other: bannerTop, 68, leaves 8 below a topBarHeight of 60, and the two
    // heart column offsets also set how far the call controls open.
    static const NativeRoomStyle style {
        .page = argb(AppColors::black),
        .errorIconToText = 24,
        .errorTextToButton = 24,
        .cameraPreview = argb(AppColors::cameraPreviewGrey),
        .cameraSpinner = argb(AppColors::white),
        .cameraSpinnerStroke = 2,
        .cameraSpinnerDiameter = 20,
        .topBarHeight = 60,
        .layoutInset = 8,
        .layoutRadius = 16,
        .bannerInset = 16,
        .bannerTop = 68,
        .edgeInset = 16,
        .heartColumnBottom = 88,
        .heartColumnBottomExpanded = 272,
        .panelColumnRight = 88,
        .panelColumnBottom = 88,
        .panelGap = 10,
        .icebreakerInset = 24,
        .icebreakerTop = 120,
        .controlsFadeMs = 300,
        .controlsSlideMs = 350,
        .controlsSlideWidths = 1.5,
        .heartColumnMoveMs = 350,
        .manualPinMs = 30'000,
        .cornerHighlightMs = 400,
        .icebreakerPageMs = 400,
        .notice = nativeRoomText(14, 500, argb(AppColors::white)),
        .noticeInk = argb(AppColors::white),
        .plainNotice = argb(AppColors::snackBarBackground),
        .successNotice = argb(AppColors::emerald),
        .failureNotice = argb(AppColors::red),
        .pinkNotice = argb(BrandColors::pink),
    };
    return style;
}
