#include "app/core/design/components/header_icon_button.h"

#include "app/core/design/components/c_colors.h"

HeaderIconButton::HeaderIconButton(MaterialIcon icon, std::function<void()> onTap, QWidget* parent)
    : RoundIconButton(icon, 18, 44, argb(CColors::white), std::move(onTap), parent)
{
    setHapticOnTap(true);
}
