#pragma once

#include "app/platform/auth_exception.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The providers of the hosted sign-in pages that the app offers.
enum class AuthProvider { google, apple };

// One attribute of the user, by its user-pool name ("sub", "email", "name", ...).
struct AuthUserAttribute {
    QString key;
    QString value;

    bool operator==(const AuthUserAttribute&) const = default;
};

// The value of key among attributes; none when it is not there.
std::optional<QString> findAttribute(const QList<AuthUserAttribute>& attributes, QStringView key);
// The value of key, which must be there and not be empty; raises std::runtime_error otherwise.
QString requireAttribute(const QList<AuthUserAttribute>& attributes, QStringView key);

// Where the user pool sent a code ("t***@e***", "EMAIL", "email").
struct AuthCodeDeliveryDetails {
    QString destination;
    QString deliveryMedium;
    QString attributeName;
};

// What a sign-in still needs. done: the user is signed in. confirmSignUp and resetPassword come
// from an unconfirmed account and a required password reset; the others are challenges of the pool
// that this app does not continue.
enum class AuthSignInStep {
    done,
    confirmSignUp,
    resetPassword,
    confirmSignInWithNewPassword,
    confirmSignInWithSmsMfaCode,
    confirmSignInWithTotpMfaCode,
    continueSignInWithMfaSelection,
    continueSignInWithTotpSetup,
    confirmSignInWithCustomChallenge,
    other,
};

struct SignInResult {
    bool isSignedIn = false;
    AuthSignInStep nextStep = AuthSignInStep::done;
    // The pool's challenge name when nextStep is other.
    QString challengeName;

    // The step as the client prints it ("confirmSignUp", "confirmSignInWithNewPassword", ...).
    QString nextStepName() const;
};

enum class AuthSignUpStep { done, confirmSignUp };

struct SignUpResult {
    bool isSignUpComplete = false;
    AuthSignUpStep nextStep = AuthSignUpStep::done;
    // The new user's id (sub); empty when the pool did not say.
    QString userId;
    std::optional<AuthCodeDeliveryDetails> codeDeliveryDetails;

    QString nextStepName() const;
};

struct ResetPasswordResult {
    // Always false: the reset is finished by confirmResetPassword with the e-mailed code.
    bool isPasswordReset = false;
    AuthCodeDeliveryDetails codeDeliveryDetails;
};

// The signed-in user as the tokens name it.
struct AuthUser {
    QString userId; // sub
    QString username; // the pool's user name
};

// The tokens of a Cognito user-pool session; the ID token is the app's bearer token. Expiries are
// UTC (invalid when unknown).
struct CognitoUserPoolTokens {
    QString idToken;
    QString accessToken;
    QString refreshToken;
    QDateTime idTokenExpiresAt {};
    QDateTime accessTokenExpiresAt {};
};

// What the authentication client knows about the current session.
struct AuthSession {
    bool isSignedIn = false;
    // For a signed-in session: its tokens, or the error that kept them from being obtained (an
    // expired session that could not be refreshed, the user pool out of reach).
    std::optional<CognitoUserPoolTokens> userPoolTokens;
    std::optional<AuthException> userPoolTokensError;

    // The tokens; raises the error that kept them from being obtained, or an AuthException when
    // the session carries neither.
    const CognitoUserPoolTokens& requireUserPoolTokens() const
    {
        if (userPoolTokens)
            return *userPoolTokens;
        if (userPoolTokensError)
            throw *userPoolTokensError;
        throw AuthException(QString::fromLatin1(AuthException::kSignedOut), QStringLiteral("No user-pool tokens"));
    }
};
