#include "packages/design_system/atoms/buttons/app_button.h"

#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/app_text_styles.h"

namespace {

FilledButton::Style appButtonStyle(const ButtonSize& size, bool isFullWidth, std::optional<QColor> disabledBackground,
    std::optional<QColor> disabledForeground)
{
    FilledButton::Style style;
    style.fill = argb(AppColors::primary);
    style.disabledFill = disabledBackground.value_or(argb(AppColors::neutral));
    style.foreground = argb(AppColors::white);
    style.disabledForeground = disabledForeground.value_or(argb(AppColors::neutral));
    style.loaderColor = argb(AppColors::white);
    style.height = size.height;
    style.radius = size.borderRadius;
    style.horizontalPadding = size.horizontalPadding;
    style.loaderSize = size.loaderSize;
    style.loaderStroke = 2;
    style.label = AppTextStyles::buttonLabel(size.fontSize);
    style.fullWidth = isFullWidth;
    return style;
}

} // namespace

AppButton::AppButton(const QString& label, std::function<void()> onPressed, bool isLoading, bool isDisabled,
    const ButtonSize& size, bool isFullWidth, std::optional<QColor> disabledBackgroundColor,
    std::optional<QColor> disabledForegroundColor, QWidget* parent)
    : FilledButton(label, std::move(onPressed),
        appButtonStyle(size, isFullWidth, disabledBackgroundColor, disabledForegroundColor), parent)
    , m_size(size)
{
    setLoading(isLoading);
    setDisabledFlag(isDisabled);
}
