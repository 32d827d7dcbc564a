#pragma once

#include "packages/design_system/atoms/buttons/button_size.h"
#include "packages/design_system/foundation/filled_button.h"

#include <optional>

// A borderless text button in the button-label style: sky blue (or textColor) while enabled,
// grey while disabled.
class AppTextButton : public FilledButton {
    Q_OBJECT
public:
    AppTextButton(const QString& label, std::function<void()> onPressed, bool isDisabled = false,
        const ButtonSize& size = ButtonSize::medium, std::optional<QColor> textColor = std::nullopt,
        QWidget* parent = nullptr);

    const ButtonSize& buttonSize() const { return m_size; }

private:
    ButtonSize m_size;
};
