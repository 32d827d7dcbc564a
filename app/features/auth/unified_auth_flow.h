#pragma once

#include "app/features/auth/auth_mode.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AppTextButton;
class AuthErrorCard;
class AuthFlowHeader;
class EmailAuthController;
class EmailStepView;
class GlassVerificationDialog;
class PasswordStepView;
class QScrollArea;
class QSpacerItem;
class RememberedEmailRow;
class SignUpStepView;
class StyledText;
class TextEditingController;

// The e-mail sign-in and sign-up flow that fills the sign-in screen in its e-mail, password and
// sign-up modes: the view of an EmailAuthController, which does the steps. It shows one step view
// at a time under a shared title, error card and main button, and opens what the controller asks
// for: the confirmation and reset dialogs, toasts, the phone step of a new account.
//
// The screen owns the mode: the flow asks for a change through onModeChange and the screen answers
// with setAuthMode. One flow lives through the e-mail, password and sign-up steps, so every text
// and flag survives a change of step; only a return to the screen's own first view ends it.
class UnifiedAuthFlow : public QWidget {
    Q_OBJECT
public:
    // The new mode, and an e-mail address that replaces the screen's remembered one (none keeps it).
    using ModeChange = std::function<void(AuthMode authMode, std::optional<QString> email)>;

    UnifiedAuthFlow(AuthMode authMode, std::optional<QString> email, ModeChange onModeChange,
        std::function<void()> onSuccess, QWidget* parent = nullptr);
    ~UnifiedAuthFlow() override;

    // The screen's answer to a mode change: the step to show and the e-mail it remembers.
    void setAuthMode(AuthMode authMode, std::optional<QString> email);

    // The steps themselves, and what the flow shows of them.
    EmailAuthController* controller() const { return m_controller; }
    AuthMode authMode() const;
    bool isLoading() const;
    // The confirmation dialog while it is open.
    GlassVerificationDialog* verificationDialog() const;

    // The form's texts.
    TextEditingController* emailController() const;
    TextEditingController* passwordController() const;
    TextEditingController* firstNameController() const;
    TextEditingController* lastNameController() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildView();
    void refresh();
    // Validates the fields of the current step; each shows its own message.
    bool validateForm();
    void showVerificationDialog(const QString& email);
    // Puts the phone verification of a new account in place of the sign-in screen's route, or of
    // the whole stack.
    void openPhoneVerification(const QString& userId, const QString& token, bool replaceWholeStack);

    EmailAuthController* m_controller;
    ModeChange m_onModeChange;
    std::function<void()> m_onSuccess;
    QPointer<GlassVerificationDialog> m_verificationDialog;

    AuthFlowHeader* m_header = nullptr;
    QSpacerItem* m_initialGap = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpacerItem* m_topGap = nullptr;
    StyledText* m_title = nullptr;
    StyledText* m_subtitle = nullptr;
    EmailStepView* m_emailStep = nullptr;
    RememberedEmailRow* m_emailRow = nullptr;
    PasswordStepView* m_passwordStep = nullptr;
    SignUpStepView* m_signupStep = nullptr;
    AuthErrorCard* m_errorCard = nullptr;
    AppButton* m_primaryButton = nullptr;
    AppTextButton* m_forgotPasswordButton = nullptr;
};
