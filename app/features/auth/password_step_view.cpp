/*
 * Sets up the password field of the e-mail flow and ties it to the controller, which supplies the
 * field's text object and receives the submit.
 */
#include "app/features/auth/password_step_view.h"

#include "app/features/auth/email_auth_controller.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"

#include <QVBoxLayout>

PasswordStepView::PasswordStepView(EmailAuthController* controller, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("passwordStep"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    AppTextField::Options options;
    options.hint = QStringLiteral("Enter your password");
    options.textInputAction = TextInputAction::done;
    // The lambda keeps the bare controller pointer, so the controller must outlive this field.
    options.onSubmitted = [controller](const QString&) { controller->submit(); };
    options.validator = [](const QString& value) -> std::optional<QString> {
        // Only an empty value is refused; this step applies no strength rules.
        if (value.isEmpty())
            return QStringLiteral("Please enter your password");
        return std::nullopt;
    };
    m_passwordField = new AppPasswordField(controller->passwordText(), options, std::nullopt, this);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    column->addWidget(m_passwordField);
}
