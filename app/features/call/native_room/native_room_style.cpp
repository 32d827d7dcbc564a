#include "app/features/call/native_room/native_room_style.h"

#include "app/core/design/typography.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"

namespace {

TextStyle nativeRoomText(double size, int weight, QColor colour)
{
    return TextStyle { .fontFamily = FontFamilies::poppins, .fontSize = size, .fontWeight = weight, .color = colour };
}

} // namespace

const NativeRoomStyle& NativeRoomStyle::standard()
{
    static const NativeRoomStyle style {
        .page = argb(AppColors::callNight),
        .title = nativeRoomText(24, 700, argb(AppColors::white)),
        .status = nativeRoomText(14, 400, argb(AppColors::white60)),
        .timer = nativeRoomText(16, 600, argb(AppColors::white)),
        .pill = argb(AppColors::white12),
        .pillRadius = 16,
        .buttonSize = 60,
        .button = nativeRoomText(16, 600, argb(AppColors::white)),
        .glass = argb(AppColors::white20),
        .heart = argb(BrandColors::pink),
        .endCall = argb(AppColors::red),
        .notice = nativeRoomText(14, 500, argb(AppColors::white)),
        .noticeInk = argb(AppColors::white),
        .plainNotice = argb(AppColors::snackBarBackground),
        .successNotice = argb(AppColors::emerald),
        .failureNotice = argb(AppColors::red),
        .pinkNotice = argb(BrandColors::pink),
    };
    return style;
}
