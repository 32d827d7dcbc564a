#include "app/core/design/components/c_button.h"

#include "app/core/design/components/c_colors.h"

CButton::CButton(const QString& label, std::function<void()> onPressed, bool isLoading, CButtonVariant variant,
    CButtonSize size, QWidget* parent)
    : FilledButton(label, std::move(onPressed), styleFor(variant, size), parent)
    , m_variant(variant)
    , m_size(size)
{
    setLoading(isLoading);
}

CButton* CButton::primary(const QString& label, std::function<void()> onPressed, bool isLoading, QWidget* parent)
{
    return new CButton(label, std::move(onPressed), isLoading, CButtonVariant::primary, CButtonSize::medium, parent);
}

double CButton::heightFor(CButtonSize size)
{
    switch (size) {
    case CButtonSize::small:
        return 40;
    case CButtonSize::medium:
        return 48;
    case CButtonSize::large:
        return 56;
    }
    return 48;
}

FilledButton::Style CButton::styleFor(CButtonVariant, CButtonSize size)
{
    // The one variant, primary: magenta, half transparent while disabled, white text and ring.
    QColor disabled = argb(CColors::magenta);
    disabled.setAlphaF(0.5f);
    Style style;
    style.fill = argb(CColors::magenta);
    style.disabledFill = disabled;
    style.foreground = argb(CColors::white);
    style.disabledForeground = argb(CColors::white);
    style.loaderColor = argb(CColors::white);
    style.height = heightFor(size);
    style.radius = 12;
    style.horizontalPadding = 16;
    style.loaderSize = 20;
    style.loaderStroke = 2;
    style.label = CTextStyles::buttonLabel(argb(CColors::white));
    style.fullWidth = true;
    style.haptic = true;
    return style;
}
