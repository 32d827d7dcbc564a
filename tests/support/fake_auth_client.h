#pragma once

#include "app/platform/auth_client_plugin.h"
#include "packages/core/clock/clock.h"

#include <QByteArray>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// The authentication client for tests: a session the test sets, and a switch that makes the
// session fetch fail.
class FakeAuthClient final : public AuthClientPlugin {
    Q_OBJECT
public:
    explicit FakeAuthClient(QObject* parent = nullptr)
        : AuthClientPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    AuthSession session;
    // The configuration text once configure() has taken it.
    std::optional<QString> configuration;
    std::optional<AuthException> fetchError;
    int fetchCount = 0;
    int forcedRefreshCount = 0;
    // How long a session fetch takes on the clock seam; 0 answers at once.
    qint64 fetchDelayMs = 0;
    // A forced refresh signs in with this ID token first, when set.
    std::optional<QString> refreshedIdToken;
    std::optional<AuthException> signOutError;
    int signOutCount = 0;
    // What fetchUserAttributes answers, unless attributesError is set; afterAttributes runs once
    // the attributes have been handed out (to change the session half-way through a flow).
    QList<AuthUserAttribute> attributes;
    std::optional<AuthException> attributesError;
    std::function<void()> afterAttributes;
    // resendSignUpCode raises this when set, else "sends" a code; the user names it was asked for.
    std::optional<AuthException> resendSignUpCodeError;
    QStringList resentSignUpCodes;
    // signInWithWebUI raises webUiError when set, else signs in with webUiIdToken; the providers
    // it was asked for, in order.
    std::optional<AuthException> webUiError;
    QString webUiIdToken;
    QList<AuthProvider> webUiProviders;

    // signIn answers signInResult when it is set (else it is unimplemented); the user names it was
    // called with.
    std::optional<SignInResult> signInResult;
    QStringList signInUsernames;
    // resetPassword raises this when set, else "sends" a code; the user names it was asked for.
    std::optional<AuthException> resetPasswordError;
    QStringList resetPasswordUsernames;

    void signIn(const QString& idToken)
    {
        session = AuthSession { true,
            CognitoUserPoolTokens { idToken, QStringLiteral("access"), QStringLiteral("refresh") }, std::nullopt };
    }
    void signOutLocally() { session = AuthSession {}; }

    // An unsigned ID token whose payload is the given JSON object text.
    static QString idTokenWithPayload(const QByteArray& payloadJson)
    {
        const auto encode = [](const QByteArray& data) {
            return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        return encode(R"({"alg":"RS256","kid":"test"})") + QLatin1Char('.') + encode(payloadJson)
            + QStringLiteral(".signature");
    }

    // An ID token of user "u-1" whose "exp" is seconds after the clock's now (before it when
    // negative).
    static QString idTokenExpiringIn(qint64 seconds)
    {
        const qint64 exp = Clock::instance().nowMs() / 1000 + seconds;
        return idTokenWithPayload(QStringLiteral(R"({"sub":"u-1","exp":%1})").arg(exp).toUtf8());
    }

    bool isConfigured() const override { return configuration.has_value(); }
    bool configure(const QString& text) override
    {
        if (configuration)
            return false;
        configuration = text;
        return true;
    }

    QCoro::Task<AuthSession> fetchAuthSession(bool forceRefresh) override
    {
        ++fetchCount;
        if (forceRefresh)
            ++forcedRefreshCount;
        if (fetchDelayMs > 0)
            co_await Clock::delay(fetchDelayMs);
        if (fetchError)
            throw *fetchError;
        if (forceRefresh && refreshedIdToken)
            signIn(*refreshedIdToken);
        // A copy: GCC 12 moves from a member that is co_returned, which would empty the session.
        const AuthSession current = session;
        co_return current;
    }

    QCoro::Task<QList<AuthUserAttribute>> fetchUserAttributes() override
    {
        if (attributesError)
            throw *attributesError;
        const QList<AuthUserAttribute> current = attributes;
        if (afterAttributes)
            afterAttributes();
        co_return current;
    }

    QCoro::Task<SignInResult> signIn(QString username, QString password) override
    {
        if (!signInResult)
            co_return co_await AuthClientPlugin::signIn(std::move(username), std::move(password));
        signInUsernames << username;
        const SignInResult result = *signInResult;
        co_return result;
    }

    QCoro::Task<ResetPasswordResult> resetPassword(QString username) override
    {
        resetPasswordUsernames << username;
        if (resetPasswordError)
            throw *resetPasswordError;
        const ResetPasswordResult sent { false,
            AuthCodeDeliveryDetails { QStringLiteral("a***@e***"), QStringLiteral("EMAIL"), QStringLiteral("email") } };
        co_return sent;
    }

    QCoro::Task<SignInResult> signInWithWebUI(AuthProvider provider) override
    {
        webUiProviders << provider;
        if (webUiError)
            throw *webUiError;
        signIn(webUiIdToken);
        const SignInResult done { true, AuthSignInStep::done, {} };
        co_return done;
    }

    QCoro::Task<AuthCodeDeliveryDetails> resendSignUpCode(QString username) override
    {
        resentSignUpCodes << username;
        if (resendSignUpCodeError)
            throw *resendSignUpCodeError;
        const AuthCodeDeliveryDetails sent { QStringLiteral("a***@e***"), QStringLiteral("EMAIL"),
            QStringLiteral("email") };
        co_return sent;
    }

    QCoro::Task<> signOut() override
    {
        ++signOutCount;
        if (signOutError)
            throw *signOutError;
        session = AuthSession {};
        co_return;
    }
};
