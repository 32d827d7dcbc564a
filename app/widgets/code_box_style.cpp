#include "app/widgets/code_box_style.h"

#include "packages/design_system/tokens/app_colors.h"

namespace {

CodeBoxStyle build()
{
    return {
        .fill = argb(0x14FFFFFF),
        .border = argb(0x33FFFFFF),
        .focusedBorder = argb(BrandColors::skyBlue),
        .borderWidth = 2,
        .radius = 12,
        .text = argb(AppColors::white),
        .disabledText = argb(0x80FFFFFF),
        .fontWeight = 700,
    };
}

} // namespace

const CodeBoxStyle& CodeBoxStyle::standard()
{
    static const CodeBoxStyle style = build();
    return style;
}
