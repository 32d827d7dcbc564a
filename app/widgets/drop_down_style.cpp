#include "app/widgets/drop_down_style.h"

#include "packages/design_system/tokens/app_colors.h"

namespace {

DropDownStyle dropDownStyle()
{
    QColor hover = argb(BrandColors::skyBlue);
    hover.setAlphaF(0.15f);
    return {
        .panel = argb(AppColors::paleSky),
        .border = argb(BrandColors::magenta),
        .radius = 12,
        .itemText = argb(AppColors::titleText),
        .itemFontSize = 14,
        .itemHover = hover,
    };
}

} // namespace

const DropDownStyle& DropDownStyle::standard()
{
    static const DropDownStyle style = dropDownStyle();
    return style;
}
