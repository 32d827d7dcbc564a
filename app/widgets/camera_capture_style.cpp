#include "app/widgets/camera_capture_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle cameraText(double size, int weight, QRgb color)
{
    return TextStyle {
        .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = argb(color)
    };
}

CameraCaptureStyle cameraCaptureStyle()
{
    return {
        .size = QSize(480, 440),
        .minimumSize = QSize(288, 240),
        .card = argb(AppColors::nearBlack),
        .radius = 16,
        .spinner = argb(AppColors::white),
        .unavailable = cameraText(15, 500, AppColors::white70),
        .error = cameraText(13, 500, AppColors::red),
        .cancel = cameraText(15, 500, AppColors::white70),
        .captureFill = argb(AppColors::white),
        .captureDisabledFill = argb(AppColors::white30),
        .captureLabel = cameraText(15, 600, AppColors::darkText),
        .captureHeight = 44,
        .captureRadius = 22,
    };
}

} // namespace

const CameraCaptureStyle& CameraCaptureStyle::standard()
{
    static const CameraCaptureStyle style = cameraCaptureStyle();
    return style;
}
