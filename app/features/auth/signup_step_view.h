#pragma once

#include <QWidget>

class AppPasswordField;
class AppTextField;
class EmailAuthController;
class PasswordChecklist;

// The e-mail flow's step for a new account: a password of at least 8 characters with the checklist
// of what it meets (shown once there is one), and the first and last names, which are required;
// Enter in the last name submits.
class SignUpStepView : public QWidget {
    Q_OBJECT
public:
    explicit SignUpStepView(EmailAuthController* controller, QWidget* parent = nullptr);

    AppPasswordField* passwordField() const { return m_passwordField; }
    AppTextField* firstNameField() const { return m_firstNameField; }
    AppTextField* lastNameField() const { return m_lastNameField; }
    PasswordChecklist* checklist() const { return m_checklist; }

private:
    AppPasswordField* m_passwordField = nullptr;
    AppTextField* m_firstNameField = nullptr;
    AppTextField* m_lastNameField = nullptr;
    PasswordChecklist* m_checklist = nullptr;
};
