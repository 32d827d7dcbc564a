#pragma once

#include <QWidget>

class AppPasswordField;
class EmailAuthController;

// The e-mail flow's password step for an existing account: the password, which Enter submits.
class PasswordStepView : public QWidget {
    Q_OBJECT
public:
    explicit PasswordStepView(EmailAuthController* controller, QWidget* parent = nullptr);

    AppPasswordField* passwordField() const { return m_passwordField; }

private:
    AppPasswordField* m_passwordField = nullptr;
};
