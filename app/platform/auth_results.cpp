#include "app/platform/auth_results.h"

#include <stdexcept>

QString SignInResult::nextStepName() const
{
    switch (nextStep) {
    case AuthSignInStep::done:
        return QStringLiteral("done");
    case AuthSignInStep::confirmSignUp:
        return QStringLiteral("confirmSignUp");
    case AuthSignInStep::resetPassword:
        return QStringLiteral("resetPassword");
    case AuthSignInStep::confirmSignInWithNewPassword:
        return QStringLiteral("confirmSignInWithNewPassword");
    case AuthSignInStep::confirmSignInWithSmsMfaCode:
        return QStringLiteral("confirmSignInWithSmsMfaCode");
    case AuthSignInStep::confirmSignInWithTotpMfaCode:
        return QStringLiteral("confirmSignInWithTotpMfaCode");
    case AuthSignInStep::continueSignInWithMfaSelection:
        return QStringLiteral("continueSignInWithMfaSelection");
    case AuthSignInStep::continueSignInWithTotpSetup:
        return QStringLiteral("continueSignInWithTotpSetup");
    case AuthSignInStep::confirmSignInWithCustomChallenge:
        return QStringLiteral("confirmSignInWithCustomChallenge");
    case AuthSignInStep::other:
        break;
    }
    return challengeName;
}

QString SignUpResult::nextStepName() const
{
    return nextStep == AuthSignUpStep::done ? QStringLiteral("done") : QStringLiteral("confirmSignUp");
}

std::optional<QString> findAttribute(const QList<AuthUserAttribute>& attributes, QStringView key)
{
    for (const AuthUserAttribute& attribute : attributes) {
        if (attribute.key == key)
            return attribute.value;
    }
    return std::nullopt;
}

QString requireAttribute(const QList<AuthUserAttribute>& attributes, QStringView key)
{
    const std::optional<QString> value = findAttribute(attributes, key);
    if (!value || value->isEmpty())
        throw std::runtime_error("The Cognito user has no " + key.toString().toStdString() + " attribute");
    return *value;
}
