#pragma once

#include "packages/design_system/atoms/buttons/button_size.h"
#include "packages/design_system/foundation/filled_button.h"

#include <optional>

// The design system's filled button: sky blue with white text; grey while disabled (or the given
// disabled colours); a white busy ring in place of the label while loading. It is enabled only
// with an action, while neither loading nor disabled.
class AppButton : public FilledButton {
    Q_OBJECT
public:
    AppButton(const QString& label, std::function<void()> onPressed, bool isLoading = false, bool isDisabled = false,
        const ButtonSize& size = ButtonSize::medium, bool isFullWidth = false,
        std::optional<QColor> disabledBackgroundColor = std::nullopt,
        std::optional<QColor> disabledForegroundColor = std::nullopt, QWidget* parent = nullptr);

    const ButtonSize& buttonSize() const { return m_size; }
    void setIsDisabled(bool disabled) { setDisabledFlag(disabled); }

private:
    ButtonSize m_size;
};
