#include "app/features/call/desktop_room/desktop_room_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle desktopRoomText(double size, int weight, QRgb color, double height = 0.0)
{
    return TextStyle { .fontFamily = FontFamilies::poppins,
        .fontSize = size,
        .fontWeight = weight,
        .height = height,
        .color = argb(color) };
}

DesktopRoomStyle desktopRoomStyle()
{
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
    };
}

} // namespace

const DesktopRoomStyle& DesktopRoomStyle::standard()
{
    static const DesktopRoomStyle style = desktopRoomStyle();
    return style;
}
