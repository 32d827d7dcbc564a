#include "packages/design_system/atoms/inputs/app_password_field.h"

#include "packages/design_system/foundation/round_icon_button.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QVBoxLayout>

namespace {
// The icon button's own default look: a 24 icon in a 48 tap area, grey.
constexpr double kIconSize = 24;
constexpr double kTapArea = 48;
} // namespace

AppPasswordField::AppPasswordField(TextEditingController* controller, const AppTextField::Options& options,
    std::optional<QColor> iconColor, QWidget* parent)
    : QWidget(parent)
{
    m_toggle = new RoundIconButton(MaterialIcon::visibility, kIconSize, kTapArea,
        iconColor.value_or(argb(AppColors::black54)), [this] { toggle(); });
    m_toggle->setObjectName(QStringLiteral("visibilityToggle"));

    AppTextField::Options inner = options;
    inner.keyboardType = TextInputType::visiblePassword;
    inner.obscureText = true;
    inner.enabled = true;
    inner.maxLines = 1;
    inner.autofillHints = { QStringLiteral("password") };
    inner.suffixIcon = m_toggle;
    m_field = new AppTextField(controller, inner, this);
    setFocusProxy(m_field);
    setSizePolicy(m_field->sizePolicy());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
}

void AppPasswordField::toggle()
{
    m_obscured = !m_obscured;
    m_field->setObscureText(m_obscured);
    m_toggle->setIcon(m_obscured ? MaterialIcon::visibility : MaterialIcon::visibility_off);
}
