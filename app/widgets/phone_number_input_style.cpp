#include "app/widgets/phone_number_input_style.h"

#include "packages/design_system/tokens/app_colors.h"

const PhoneNumberInputStyle& PhoneNumberInputStyle::standard()
{
    static const PhoneNumberInputStyle style {
        .fill = argb(AppColors::white12),
        .border = argb(AppColors::white30),
        .focusedBorder = argb(AppColors::white),
        .borderWidth = 1,
        .focusedBorderWidth = 2,
        .radius = 14,
        .text = argb(AppColors::white),
        .hint = argb(AppColors::white60),
        .fontSize = 17,
        .countryFontSize = 16,
        .sheet = argb(AppColors::white),
        .sheetRadius = 16,
        .sheetText = argb(AppColors::darkText),
        .sheetFontSize = 15,
        .searchBorder = argb(AppColors::neutral),
        .searchRadius = 8,
        .dim = argb(AppColors::barrier),
    };
    return style;
}
