/*
 * Builds a new TextStyle on every call from one of the two family names below, with the palette's
 * colours converted by argb. Nothing is cached, so the calls can come in any order.
 */
#include "packages/design_system/tokens/app_text_styles.h"

#include "packages/design_system/tokens/app_colors.h"

namespace {
const QString kMontserrat = QStringLiteral("Montserrat");
const QString kJost = QStringLiteral("Jost");
} // namespace

TextStyle AppTextStyles::buttonLabel(double fontSize)
{
    // Only the size follows the caller: a label at 18 still gets 1.43 and 0.1.
    return TextStyle { kMontserrat, fontSize, 600, 1.43, 0.1, argb(AppColors::white) };
}

TextStyle AppTextStyles::fieldInput()
{
    return TextStyle { kJost, 16, 400, 1.5, 0.5, argb(AppColors::darkText) };
}

TextStyle AppTextStyles::fieldLabel()
{
    return TextStyle { kJost, 14, 400, 1.43, 0.25, argb(AppColors::fieldLabel) };
}

TextStyle AppTextStyles::toastMessage()
{
    return TextStyle { kJost, 14, 500, 1.43, 0.25, argb(AppColors::white) };
}

TextStyle AppTextStyles::fieldHelper()
{
    return TextStyle { kJost, 12, 400, 1.33, 0.4, argb(AppColors::fieldLabel) };
}
