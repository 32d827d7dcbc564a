#include "app/widgets/modals/dialog_style.h"

#include "packages/design_system/tokens/app_colors.h"

const DialogStyle& DialogStyle::standard()
{
    static const DialogStyle style {
        .card = argb(AppColors::white),
        .cardRadius = 24,
        .barrier = argb(AppColors::black70),
        .title = argb(AppColors::titleText),
        .titleFontSize = 20,
        .message = argb(AppColors::mediumGrey),
        .messageFontSize = 14,
        .accent = argb(BrandColors::magenta),
        .destructive = argb(AppColors::destructive),
        .secondary = argb(AppColors::whiteSmoke),
        .onAccent = argb(AppColors::white),
        .actionFontSize = 16,
        .actionRadius = 14,
        .textActionFontSize = 13,
    };
    return style;
}
