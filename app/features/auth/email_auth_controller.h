#pragma once

#include "app/core/notices/app_notices.h"
#include "app/features/auth/auth_mode.h"
#include "app/features/auth/password_rules.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AuthException;
class QRegularExpression;
class TextEditingController;
struct SignInResult;

// The steps of the e-mail sign-in and sign-up, without their views. Step one looks the address up;
// step two signs an existing account in with its password, or creates a new account and confirms
// its e-mail with a six-digit code. It also recalls a saved address by fingerprint and offers the
// password reset.
//
// It holds the form's texts and what the views show (busy, the error card, the suggestions, the
// fingerprint option, the password rules) and says changed() when any of it changes. Everything
// else goes out as signals for the view to act on: a mode change for the screen, a toast, the
// confirmation dialog to open, close or reopen for another try, the phone step of a new account,
// the reset dialog, and the end of a sign-in.
//
// Steps that outlive their view still end: they store what they got and track it; what they would
// show goes to AppNotices instead, or nowhere when only the view could use it.
class EmailAuthController : public QObject {
    Q_OBJECT
public:
    EmailAuthController(AuthMode authMode, std::optional<QString> email, QObject* parent = nullptr);
    ~EmailAuthController() override;

    // The screen's answer to a mode change: the step shown and the e-mail it remembers.
    void setAuthMode(AuthMode authMode, std::optional<QString> email);
    AuthMode authMode() const { return m_authMode; }
    const std::optional<QString>& email() const { return m_email; }

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool showsBiometricOption() const { return m_showBiometricOption; }
    bool showsDomainSuggestions() const { return m_showDomainSuggestions; }
    const PasswordRules& passwordRules() const { return m_passwordRules; }

    // The form. The e-mail starts as the remembered address and is not rewritten by a later one.
    TextEditingController* emailText() const { return m_emailText; }
    TextEditingController* passwordText() const { return m_passwordText; }
    TextEditingController* firstNameText() const { return m_firstNameText; }
    TextEditingController* lastNameText() const { return m_lastNameText; }

    // Asked before every submission: the view checks the fields it shows and shows their messages;
    // false stops the submission. Without a check every form passes.
    void setFormCheck(std::function<bool()> check) { m_formCheck = std::move(check); }

    // The current step's main action; nothing while one runs.
    void submit();
    // Appends a suggested domain to the typed address; the suggestions go.
    void completeEmail(const QString& domain);
    // Whether the fingerprint option applies: the recall is switched on and the device can check.
    QCoro::Task<> checkBiometricAvailability();
    QCoro::Task<> handleBiometricLogin();
    // The reset dialog for the flow's address, or a warning when there is none.
    void requestPasswordReset();
    // The confirmation dialog's actions for the address it was opened for.
    QCoro::Task<> resendVerificationCode(QString email);
    QCoro::Task<> verifyCode(QString email, QString code);

    // The error card's text for a failure of the authentication client.
    static QString getAuthErrorMessage(const AuthException& error);
    // What an e-mail address must look like: letters, digits, underscores, dots and hyphens before
    // the "@"; after it, dot-separated labels of those characters ending in one of 2 to 4.
    static const QRegularExpression& emailPattern();
    // The domain suggestions, in the order they are shown.
    static const QStringList kEmailDomains;

signals:
    void changed();
    // The new mode, and an e-mail address that replaces the screen's remembered one (none keeps it).
    void modeRequested(AuthMode authMode, std::optional<QString> email);
    // The user is signed in; the screen completes the sign-in.
    void signedIn();
    void notice(AppNotices::Kind kind, const QString& text);
    void verificationRequested(const QString& email);
    void verificationClosed();
    // The code was refused or could not be checked: the dialog takes another.
    void verificationRetryAllowed();
    // A new account goes on to the phone step: in place of the sign-in screen's route, or of the
    // whole stack.
    void phoneVerificationRequested(const QString& userId, const QString& token, bool replaceWholeStack);
    void passwordResetRequested(const QString& email);

private:
    QCoro::Task<> handleEmailLookup();
    QCoro::Task<> handleLogin();
    QCoro::Task<> handleSignup();
    void handleAuthNextStep(const SignInResult& result);
    // The error card's text and the analytics event of a failed sign-in or sign-up.
    static void showFailure(const QPointer<EmailAuthController>& self, const QString& event, const QString& fallback,
        const std::optional<AuthException>& authError, const std::optional<QString>& otherError);
    void showVerification(const QString& email);
    bool formIsValid() const;
    // The address the code, the resend, the confirmation and the reset go to: the remembered one,
    // else what the e-mail field holds.
    QString flowEmail() const;
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void updatePasswordValidation();
    void updateEmailDomainSuggestions();

    AuthMode m_authMode;
    std::optional<QString> m_email;
    TextEditingController* m_emailText;
    TextEditingController* m_passwordText;
    TextEditingController* m_firstNameText;
    TextEditingController* m_lastNameText;
    std::function<bool()> m_formCheck;

    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showBiometricOption = false;
    PasswordRules m_passwordRules;
    bool m_showDomainSuggestions = false;
};
