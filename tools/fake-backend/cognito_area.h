#pragma once

#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fake_jwt.h"

#include <QPair>
#include <QString>

#include <map>
#include <optional>
#include <set>

class CognitoSrpServer;

// The user pool and its hosted sign-in pages, as the app's authentication client reaches them in
// development builds: the JSON API at POST /cognito-idp (one operation per X-Amz-Target, the
// password verifier included), GET /oauth2/authorize and POST /oauth2/token. Accounts live in
// memory; confirmation and reset codes are printed to the log. A demo account is ready at start.
class CognitoArea : public FakeBackendArea {
public:
    static constexpr auto kDemoEmail = "demo@talvio.app";
    static constexpr auto kDemoPassword = "TalvioDemo1";
    // Accounts the backend has suspended (for three days, for good); they share the demo password.
    static constexpr auto kSuspendedEmail = "suspended@talvio.app";
    static constexpr auto kBannedEmail = "banned@talvio.app";
    // Tokens live as long as the user pool's defaults.
    static constexpr qint64 kTokenLifetimeSeconds = 3600;
    static constexpr qint64 kRefreshTokenLifetimeSeconds = 30LL * 24 * 3600;

    enum class AccountStatus { unconfirmed, confirmed, resetRequired };

    // Who a valid ID token belongs to.
    struct Identity {
        QString userId; // sub
        QString email;
    };

    CognitoArea();
    ~CognitoArea() override;

    void install(FakeBackend& backend) override;

    QString userPoolId() const;
    QString appClientId() const;
    // The app's authentication configuration pointed at this pool, served at base (this backend's
    // address when empty), with its sign-in pages answering on the loopback redirectPort.
    QString clientConfiguration(quint16 redirectPort, const QUrl& base = {}) const;

    // Adds an account with a password; returns its sub.
    QString addAccount(const QString& email, const QString& password, AccountStatus status = AccountStatus::confirmed,
        const QString& name = {});
    bool hasAccount(const QString& email) const;
    // The sub and status of the account of an e-mail address; none when there is no account.
    struct AccountState {
        QString userId;
        AccountStatus status;
    };
    std::optional<AccountState> accountState(const QString& email) const;
    // A fresh ID token of a confirmed account, as a password sign-in gives it; empty for an
    // unknown or unconfirmed account. Lets tests act as a signed-in user without the sign-in steps.
    QString signInIdToken(const QString& email);
    // The code last sent for the account's confirmation or password reset; empty when none is open.
    QString confirmationCode(const QString& email) const;
    QString passwordResetCode(const QString& email) const;

    // The user of an ID token that this pool signed for its app client, unexpired, whose session
    // was not revoked and whose account still exists.
    std::optional<Identity> validateIdToken(const QString& idToken) const;
    // The same, from a request's "Authorization: Bearer <ID token>".
    std::optional<Identity> identityOf(const RecordedRequest& request) const;
    // Refuses the ID token from now on, or, with none, every ID token issued so far; tokens issued
    // later (a refresh) are taken. As a service does that no longer knows the token.
    void refuseIdTokens(const std::optional<QString>& idToken = std::nullopt);

private:
    using Json = nlohmann::ordered_json;

    struct Account {
        QString sub;
        QString username;
        QString email;
        QList<QPair<QString, QString>> attributes; // besides sub and email, in the pool's order
        QByteArray saltHex; // empty for accounts of a hosted-page provider
        QByteArray verifierHex;
        AccountStatus status = AccountStatus::confirmed;
        QString confirmationCode;
        qint64 confirmationCodeExpiresMs = 0;
        QString resetCode;
        qint64 resetCodeExpiresMs = 0;
    };
    struct PasswordChallenge {
        QString sub;
        QByteArray key;
        qint64 expiresMs = 0;
    };
    struct Grant {
        QString sub;
        QString originJti;
        QString scope;
        qint64 authTime = 0;
        qint64 expiresMs = 0;
    };
    struct AuthorizationCode {
        QString sub;
        QString redirectUri;
        QString codeChallenge;
        QString scope;
        qint64 expiresMs = 0;
    };

    FakeResponse handleUserPool(const RecordedRequest& request);
    FakeResponse initiateAuth(const Json& body);
    FakeResponse respondToAuthChallenge(const Json& body);
    FakeResponse signUp(const Json& body);
    FakeResponse confirmSignUp(const Json& body);
    FakeResponse resendConfirmationCode(const Json& body);
    FakeResponse forgotPassword(const Json& body);
    FakeResponse confirmForgotPassword(const Json& body);
    FakeResponse getUser(const Json& body);
    FakeResponse deleteUser(const Json& body);
    FakeResponse revokeToken(const Json& body);
    FakeResponse authorize(const RecordedRequest& request);
    FakeResponse token(const RecordedRequest& request);

    Account* findAccount(const QString& usernameOrEmail);
    const Account* findAccount(const QString& usernameOrEmail) const;
    Account* accountOfSub(const QString& sub);
    const Account* accountOfSub(const QString& sub) const;
    const Account* accountWhere(const std::function<bool(const Account&)>& matches) const;
    Account& hostedProviderAccount(const QString& provider);
    void setPassword(Account& account, const QString& password);
    void sendConfirmationCode(Account& account);
    Json codeDeliveryDetails(const Account& account) const;
    // The session's tokens; a new session (refresh token) when grant is nullptr.
    Json issueTokens(const Account& account, const QString& scope, const Grant* grant, QString* refreshToken = nullptr);
    // The account of a valid access token, or the pool's error.
    std::variant<Account*, FakeResponse> accountOfAccessToken(const Json& body);
    void revokeSessionsOf(const QString& sub);
    QString issuer() const;

    FakeBackend* m_backend = nullptr;
    FakeJwt m_jwt;
    std::map<QString, Account> m_accounts; // by lower-case e-mail
    std::map<QString, PasswordChallenge> m_challenges; // by secret block
    std::map<QString, Grant> m_grants; // by refresh token
    std::set<QString> m_revokedOrigins;
    std::set<QString> m_issuedIdTokenIds; // jti
    std::set<QString> m_refusedIdTokenIds;
    std::map<QString, AuthorizationCode> m_codes;
};
