#include "app/widgets/code_box_style.h"

#include "packages/design_system/tokens/app_colors.h"

const CodeBoxStyle& CodeBoxStyle::standard()
{
    static const CodeBoxStyle style {
        .fill = argb(AppColors::white8),
        .border = argb(AppColors::white20),
        .focusedBorder = argb(BrandColors::skyBlue),
        .borderWidth = 2,
        .radius = 12,
        .text = argb(AppColors::white),
        .disabledText = argb(AppColors::white50),
        .fontWeight = 700,
    };
    return style;
}
