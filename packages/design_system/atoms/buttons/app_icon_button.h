#pragma once

#include "packages/design_system/atoms/buttons/button_size.h"
#include "packages/design_system/foundation/round_icon_button.h"

// An icon button without a background: the icon at the size's icon size in color, in a tap area
// as high and wide as the size's height; disabled without an action.
class AppIconButton : public RoundIconButton {
    Q_OBJECT
public:
    AppIconButton(MaterialIcon icon, std::function<void()> onPressed, const ButtonSize& size, const QColor& color,
        QWidget* parent = nullptr);

    const ButtonSize& buttonSize() const { return m_size; }

private:
    ButtonSize m_size;
};
