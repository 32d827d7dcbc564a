#pragma once

#include "packages/design_system/foundation/filled_button.h"

enum class CButtonVariant { primary };
enum class CButtonSize { small, medium, large };

// The components' button: a full-width magenta box with rounded corners and a Poppins label, or
// a busy ring while loading; half transparent and deaf to taps while loading or without an
// action. A tap gives a light haptic tap, then runs the action.
class CButton : public FilledButton {
    Q_OBJECT
public:
    CButton(const QString& label, std::function<void()> onPressed, bool isLoading = false,
        CButtonVariant variant = CButtonVariant::primary, CButtonSize size = CButtonSize::medium,
        QWidget* parent = nullptr);

    // A primary button of medium size.
    static CButton* primary(
        const QString& label, std::function<void()> onPressed, bool isLoading = false, QWidget* parent = nullptr);

    CButtonVariant variant() const { return m_variant; }
    CButtonSize buttonSize() const { return m_size; }

    static double heightFor(CButtonSize size);

private:
    static Style styleFor(CButtonVariant variant, CButtonSize size);

    CButtonVariant m_variant;
    CButtonSize m_size;
};
