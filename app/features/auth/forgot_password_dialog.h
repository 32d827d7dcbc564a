#pragma once

#include "app/features/auth/glass_dialog_card.h"
#include "app/features/auth/password_rules.h"

class AppButton;
class AppPasswordField;
class AppTextButton;
class CodeBoxRow;
class IconBadge;
class PasswordChecklist;
class QSpacerItem;
class QVBoxLayout;
class ResendCountdown;
class StyledText;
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

    const QString& email() const { return m_email; }
    bool isLoading() const { return m_isLoading; }
    bool canResend() const;
    int resendCountdown() const;
    const PasswordRules& rules() const { return m_rules; }

    CodeBoxRow* codeBoxes() const { return m_boxes; }
    TextEditingController* newPasswordController() const { return m_newPassword; }
    TextEditingController* confirmPasswordController() const { return m_confirmPassword; }
    PasswordChecklist* checklist() const { return m_checklist; }
    AppButton* changeButton() const { return m_change; }
    AppTextButton* resendButton() const { return m_resend; }

protected:
    void layoutChanged(bool compact) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> sendResetCode();
    QCoro::Task<> resendCode();
    QCoro::Task<> verifyCodeAndResetPassword();
    void updatePasswordValidation();
    QString getCode() const;
    void setLoading(bool loading);
    void refresh();
    void buildChangeButton(bool compact);

    QString m_email;
    bool m_isLoading = false;
    PasswordRules m_rules;
    bool m_focusWhenShown = false;

    ResendCountdown* m_countdown;
    TextEditingController* m_newPassword;
    TextEditingController* m_confirmPassword;
    IconBadge* m_badge;
    StyledText* m_title;
    StyledText* m_sentTo;
    StyledText* m_emailText;
    CodeBoxRow* m_boxes;
    AppPasswordField* m_newPasswordField;
    AppPasswordField* m_confirmPasswordField;
    PasswordChecklist* m_checklist;
    QVBoxLayout* m_changeSlot;
    AppButton* m_change = nullptr;
    AppTextButton* m_resend;
    // The gaps after the badge, the title, "sent to", the address, the boxes, the two fields, the
    // checklist and the button.
    QList<QSpacerItem*> m_gaps;
};
