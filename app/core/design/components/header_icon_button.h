#pragma once

#include "packages/design_system/foundation/round_icon_button.h"

// The round button of magenta headers: 44 across, a white icon of 18, an ink splash clipped to
// the circle, and a light haptic tap before its action.
class HeaderIconButton : public RoundIconButton {
    Q_OBJECT
public:
    HeaderIconButton(MaterialIcon icon, std::function<void()> onTap, QWidget* parent = nullptr);
};
