/*
 * Lays out the new-account fields over texts that the EmailAuthController holds; the view has no
 * member for what is typed. The constructor does all the work: it ties password, first and last
 * name to the controller's texts, gives each a validator and sends Enter in the last name to
 * submit().
 */
#include "app/features/auth/signup_step_view.h"

#include "app/features/auth/auth_style.h"
#include "app/features/auth/email_auth_controller.h"
#include "app/features/auth/password_checklist.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SignUpStepView::SignUpStepView(EmailAuthController* controller, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("signupStep"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AuthStyle::formSpacing);

    // The same text as the password step's field, with its own hint, check and Enter key.
    AppTextField::Options passwordOptions;
    passwordOptions.hint = QStringLiteral("Create a secure password");
    passwordOptions.textInputAction = TextInputAction::next;
    passwordOptions.validator = [](const QString& value) -> std::optional<QString> {
        // Emptiness is tested first, as an empty value is also too short and would get the other
        // message.
        if (value.isEmpty())
            return QStringLiteral("Please enter your password");
        // size() counts UTF-16 units without trimming, so spaces count and most emoji count as
        // two. The message spells out its number and has to follow a change of kMinLength.
        if (value.size() < PasswordRules::kMinLength)
            return QStringLiteral("Password must be at least 8 characters");
        return std::nullopt;
    };
    m_passwordField = new AppPasswordField(controller->passwordText(), passwordOptions, std::nullopt, this);
    m_passwordField->setObjectName(QStringLiteral("signupPasswordField"));
    column->addWidget(m_passwordField);

    auto* nameRow = new QWidget(this);
    nameRow->setObjectName(QStringLiteral("nameRow"));
    auto* names = new QHBoxLayout(nameRow);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(AuthStyle::rowSpacing);
    const auto required = [](const QString& value) -> std::optional<QString> {
        // Only the test is trimmed: a value of two spaces is refused, while " x " passes and is
        // left as typed.
        if (value.trimmed().isEmpty())
            return QStringLiteral("Required");
        return std::nullopt;
    };
    AppTextField::Options firstNameOptions;
    firstNameOptions.hint = QStringLiteral("First name");
    firstNameOptions.keyboardType = TextInputType::name;
    firstNameOptions.textInputAction = TextInputAction::next;
    firstNameOptions.validator = required;
    firstNameOptions.counterColor = argb(AuthStyle::withOpacity(AuthStyle::onPage, AuthStyle::subtitleOpacity));
    m_firstNameField = new AppTextField(controller->firstNameText(), firstNameOptions, nameRow);
    m_firstNameField->setObjectName(QStringLiteral("firstNameField"));
    // A copy, so keyboard type, validator and counter colour carry over; options set on the first
    // name after this line would not.
    AppTextField::Options lastNameOptions = firstNameOptions;
    lastNameOptions.hint = QStringLiteral("Last name");
    lastNameOptions.textInputAction = TextInputAction::done;
    // The pointer is captured as it is, so the controller must live as long as this field can
    // submit.
    lastNameOptions.onSubmitted = [controller](const QString&) { controller->submit(); };
    m_lastNameField = new AppTextField(controller->lastNameText(), lastNameOptions, nameRow);
    m_lastNameField->setObjectName(QStringLiteral("lastNameField"));
    // Equal stretch halves the row, and the top alignment keeps both fields level when one grows
    // taller.
    names->addWidget(m_firstNameField, 1, Qt::AlignTop);
    names->addWidget(m_lastNameField, 1, Qt::AlignTop);
    column->addWidget(nameRow);

    m_checklist = new PasswordChecklist(
        QStringLiteral("Password requirements"), argb(AuthStyle::ruleMetText), argb(AuthStyle::checklistUnmet), this);
    column->addWidget(m_checklist);
}
