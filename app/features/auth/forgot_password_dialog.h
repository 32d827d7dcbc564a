#pragma once

#include "app/features/auth/glass_dialog_card.h"
#include "app/features/auth/password_rules.h"

class AppButton;
class AppPasswordField;
class AppTextButton;
class CodeBoxRow;
class CodeEntryPanel;
class PasswordChecklist;
class PasswordResetController;
class TextEditingController;

// Sets a new password for an e-mail account without signing in: the user pool e-mails a reset
// code as the dialog opens, the user types the six digits and the new password twice, and the
// dialog confirms the reset. It closes after a successful reset, by its close button, or when the
// first code cannot be sent; the user then carries on signing in.
class ForgotPasswordDialog : public GlassDialogCard {
    Q_OBJECT
public:
    explicit ForgotPasswordDialog(QString email, QWidget* parent = nullptr);
    ~ForgotPasswordDialog() override;

    // Shows the dialog for email over the navigator of context.
    static QCoro::Task<QVariant> show(QWidget* context, QString email);

    const QString& email() const;
    bool isLoading() const;
    bool canResend() const;
    int resendCountdown() const;
    const PasswordRules& rules() const { return m_rules; }

    CodeBoxRow* codeBoxes() const;
    TextEditingController* newPasswordController() const { return m_newPassword; }
    TextEditingController* confirmPasswordController() const { return m_confirmPassword; }
    PasswordChecklist* checklist() const { return m_checklist; }
    AppButton* changeButton() const;
    AppTextButton* resendButton() const;

protected:
    void layoutChanged(bool compact) override;
    void showEvent(QShowEvent* event) override;

private:
    void updatePasswordValidation();
    void codeSent(bool first);

    PasswordResetController* m_controller;
    PasswordRules m_rules;
    bool m_focusWhenShown = false;

    TextEditingController* m_newPassword;
    TextEditingController* m_confirmPassword;
    CodeEntryPanel* m_panel;
    AppPasswordField* m_newPasswordField;
    AppPasswordField* m_confirmPasswordField;
    PasswordChecklist* m_checklist;
};
