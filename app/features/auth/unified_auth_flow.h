#pragma once

#include "app/features/auth/auth_mode.h"
#include "app/features/auth/password_rules.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class AppPasswordField;
class AppTextButton;
class AppTextField;
class AuthClientPlugin;
class AuthException;
class GlassVerificationDialog;
class PasswordChecklist;
class QLabel;
class QPushButton;
class QRegularExpression;
class QScrollArea;
class QSpacerItem;
class StyledText;
class TextEditingController;
struct SignInResult;

// The e-mail sign-in and sign-up flow that fills the sign-in screen in its e-mail, password and
// sign-up modes. Step one looks the address up; step two signs an existing account in with its
// password, or creates a new account and confirms its e-mail with a six-digit code. It also offers
// e-mail domain suggestions, a fingerprint recall of a saved address and the password reset.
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

    AuthMode authMode() const { return m_authMode; }
    const std::optional<QString>& email() const { return m_email; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool showsBiometricOption() const { return m_showBiometricOption; }
    bool showsDomainSuggestions() const { return m_showDomainSuggestions; }
    const PasswordRules& passwordRules() const { return m_passwordRules; }
    // The confirmation dialog while it is open.
    GlassVerificationDialog* verificationDialog() const;

    TextEditingController* emailController() const { return m_emailController; }
    TextEditingController* passwordController() const { return m_passwordController; }
    TextEditingController* firstNameController() const { return m_firstNameController; }
    TextEditingController* lastNameController() const { return m_lastNameController; }

    // The error card's text for a failure of the authentication client.
    static QString getAuthErrorMessage(const AuthException& error);
    // What an e-mail address must look like: letters, digits, underscores, dots and hyphens before
    // the "@"; after it, dot-separated labels of those characters ending in one of 2 to 4.
    static const QRegularExpression& emailPattern();
    // The domain suggestions, in the order they are shown.
    static const QStringList kEmailDomains;

    static constexpr QRgb kErrorColor = 0xFFE73651;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildView();
    void refresh();
    // Validates the fields of the current step; each shows its own message.
    bool validateForm();
    // The address the code, the resend, the confirmation and the reset go to: the remembered one,
    // else what the e-mail field holds.
    QString flowEmail() const;
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void requestMode(AuthMode authMode, std::optional<QString> email);
    // Tells the screen that the user is signed in.
    void succeed();

    void handleSubmit();
    QCoro::Task<> handleEmailLookup();
    QCoro::Task<> checkBiometricAvailability();
    QCoro::Task<> handleBiometricLogin();
    void showForgotPasswordDialog();
    void updatePasswordValidation();
    void updateEmailDomainSuggestions();

    QCoro::Task<> handleLogin();
    void handleAuthNextStep(const SignInResult& result);
    QCoro::Task<> handleSignup();
    void showVerificationDialog(const QString& email);
    void closeVerificationDialog();
    QCoro::Task<> resendVerificationCode(QString email);
    QCoro::Task<> verifyCode(QString email, QString code);
    // Puts the phone verification of a new account in place of the sign-in screen's route, or of
    // the whole stack.
    void openPhoneVerification(const QString& userId, const QString& token, bool replaceWholeStack);

    AuthMode m_authMode;
    std::optional<QString> m_email;
    ModeChange m_onModeChange;
    std::function<void()> m_onSuccess;

    TextEditingController* m_emailController;
    TextEditingController* m_passwordController;
    TextEditingController* m_firstNameController;
    TextEditingController* m_lastNameController;

    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showBiometricOption = false;
    PasswordRules m_passwordRules;
    bool m_showDomainSuggestions = false;
    QPointer<GlassVerificationDialog> m_verificationDialog;

    QWidget* m_header = nullptr;
    QLabel* m_stepCounter = nullptr;
    QSpacerItem* m_initialGap = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpacerItem* m_topGap = nullptr;
    StyledText* m_title = nullptr;
    StyledText* m_subtitle = nullptr;
    AppTextField* m_emailField = nullptr;
    QWidget* m_domainChips = nullptr;
    QWidget* m_biometricBlock = nullptr;
    QPushButton* m_biometricButton = nullptr;
    QWidget* m_emailRow = nullptr;
    QLabel* m_emailRowText = nullptr;
    AppPasswordField* m_passwordField = nullptr;
    AppPasswordField* m_signupPasswordField = nullptr;
    QWidget* m_nameRow = nullptr;
    AppTextField* m_firstNameField = nullptr;
    AppTextField* m_lastNameField = nullptr;
    PasswordChecklist* m_checklist = nullptr;
    QWidget* m_errorCard = nullptr;
    QLabel* m_errorText = nullptr;
    AppButton* m_primaryButton = nullptr;
    AppTextButton* m_forgotPasswordButton = nullptr;
};
