#include "packages/design_system/atoms/buttons/app_text_button.h"

#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/app_text_styles.h"

AppTextButton::AppTextButton(const QString& label, std::function<void()> onPressed, bool isDisabled,
    const ButtonSize& size, std::optional<QColor> textColor, QWidget* parent)
    : FilledButton(label, std::move(onPressed), Style {}, parent)
    , m_size(size)
{
    Style style;
    style.fill = Qt::transparent;
    style.disabledFill = Qt::transparent;
    style.foreground = textColor.value_or(argb(AppColors::primary));
    style.disabledForeground = argb(AppColors::neutral);
    style.height = size.height;
    style.radius = size.borderRadius;
    style.horizontalPadding = size.horizontalPadding;
    style.loaderSize = size.loaderSize;
    style.label = AppTextStyles::buttonLabel(size.fontSize);
    setButtonStyle(style);
    setDisabledFlag(isDisabled);
}
