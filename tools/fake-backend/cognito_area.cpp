/*
 * Plays an Amazon Cognito user pool and its hosted sign-in in memory. Password sign-in takes two
 * calls, a stored SRP challenge and then its answer; provider sign-in also takes two, a stored
 * authorization code and then its exchange. Both end in issueTokens, which opens a session (a
 * grant) and signs tokens that carry the session's origin_jti. Revoking a session records that id,
 * and the token checks look it up along with expiry and the account's existence. Accounts are
 * keyed by lower-case email, while tokens, grants, challenges and codes refer to them by sub.
 */
#include "tools/fake-backend/cognito_area.h"

#include "app/auth/aws_authentication.h"
#include "build_config.h"
#include "host/plugins/cognito_srp_group.h"
#include "packages/core/clock/clock.h"
#include "tools/fake-backend/cognito_srp_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QUuid>

FAKE_BACKEND_AREA(CognitoArea);

namespace {

using Json = nlohmann::ordered_json;

// These lifetimes are in milliseconds because they are added to nowMs(); the claims inside tokens
// count in seconds.
constexpr qint64 kChallengeLifetimeMs = 5 * 60 * 1000;
constexpr qint64 kConfirmationCodeLifetimeMs = 24LL * 3600 * 1000;
constexpr qint64 kResetCodeLifetimeMs = 3600LL * 1000;
constexpr qint64 kAuthorizationCodeLifetimeMs = 5 * 60 * 1000;
// Applied to sign-up and password reset requests only; addAccount takes a password of any length.
constexpr int kMinimumPasswordLength = 8;

// Every expiry here is set and checked against the shared Clock, so moving that clock ages codes,
// challenges and tokens together.
qint64 nowMs()
{
    return Clock::instance().nowMs();
}

// A missing key, a value that is no string and an object that is no JSON object all give an empty
// string. Handlers can therefore read request fields without checking their shape first.
QString cognitoAreaText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::string utf8(const QString& value)
{
    return value.toStdString();
}

// The buffer may start uninitialized because the loop writes every byte. The system generator
// cannot be seeded, so the values differ from run to run.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// count is in bytes, not characters: 32 bytes become 43 characters and 48 become 64. The alphabet
// needs no escaping in a URL.
QString randomUrlSafe(int count)
{
    return QString::fromLatin1(
        randomBytes(count).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Drawn from 0 to 999999 and padded on the left, so 42 becomes "000042". Codes stay strings
// because their leading zeros count.
QString sixDigits()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
}

// Goes through all bytes even after a difference, so the time taken does not tell where two texts
// of equal length part. Two empty strings are equal, which is why callers with an optional code
// check for an empty one first.
bool sameText(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    return difference == 0;
}

FakeResponse answer(const Json& body)
{
    return FakeResponse::text(QByteArray::fromStdString(body.dump()), 200, "application/x-amz-json-1.1");
}

// Every user pool refusal has status 400, so clients tell them apart by the type. It is given
// twice, in the body and, followed by a colon, in the header.
FakeResponse failure(const char* type, const QString& message)
{
    const Json body = { { "__type", type }, { "message", utf8(message) } };
    return FakeResponse::text(QByteArray::fromStdString(body.dump()), 400, "application/x-amz-json-1.1")
        .withHeader("x-amzn-ErrorType", QByteArray(type) + ':');
}

// The OAuth endpoints name an error in a plain "error" field, unlike the "__type" of the user pool
// operations.
FakeResponse oauthFailure(const char* error)
{
    return FakeResponse::json({ { "error", error } }, 400);
}

// One answer for a wrong signature, a mismatched user name and an account without a password, so
// the client cannot tell which it was.
FakeResponse incorrectPassword()
{
    return failure("NotAuthorizedException", QStringLiteral("Incorrect username or password."));
}

FakeResponse unknownUser()
{
    return failure("UserNotFoundException", QStringLiteral("Username/client id combination not found."));
}

FakeResponse weakPassword()
{
    return failure(
        "InvalidPasswordException", QStringLiteral("Password did not conform with policy: Password not long enough"));
}

FakeResponse wrongCode()
{
    return failure("CodeMismatchException", QStringLiteral("Invalid verification code provided, please try again."));
}

FakeResponse expiredCode()
{
    return failure("ExpiredCodeException", QStringLiteral("Invalid code provided, please request a code again."));
}

QString masked(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return email.left(1) + QStringLiteral("***@") + email.mid(at + 1, 1) + QStringLiteral("***");
}

// The S256 transform of PKCE, turning a code verifier into its challenge. The 32 bytes of the hash
// always give 43 characters once the padding is left off, which is the minimum length authorize
// asks of a challenge.
QString base64UrlSha256(const QString& value)
{
    return QString::fromLatin1(QCryptographicHash::hash(value.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// RFC 8252: a native app's loopback redirect may use any port; the app scheme serves the others.
bool isAllowedRedirect(const QUrl& redirect)
{
    if (redirect.toString() == QLatin1String("talvio://oauth/"))
        return true;
    const QHostAddress host(redirect.host());
    return redirect.scheme() == QLatin1String("http") && redirect.port() > 0 && redirect.path() == QLatin1String("/")
        && !redirect.hasQuery()
        && (redirect.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()));
}

// Encodes names and values itself, so a state of "a&b" travels as "a%26b" and cannot split into
// two parameters. setQuery replaces any query already there; isAllowedRedirect lets none through.
QUrl withQuery(QUrl url, const QList<QPair<QString, QString>>& items)
{
    QByteArrayList pairs;
    for (const auto& [name, value] : items)
        pairs << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    url.setQuery(QString::fromLatin1(pairs.join('&')), QUrl::StrictMode);
    return url;
}

} // namespace

// The demo accounts exist before install runs. That works because setting a password needs only
// the pool id, which is compiled in, and not the backend. All of them share the demo password.
CognitoArea::CognitoArea()
{
    addAccount(QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword), AccountStatus::confirmed,
        QStringLiteral("Demo User"));
    for (const char* email : { kSuspendedEmail, kBannedEmail })
        addAccount(QString::fromLatin1(email), QString::fromLatin1(kDemoPassword));
}

CognitoArea::~CognitoArea() = default;

void CognitoArea::install(FakeBackend& backend)
{
    // Until this is set, issuer() and clientConfiguration() do without the backend's address.
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    // All user pool operations arrive at this one path; handleUserPool tells them apart by a
    // header.
    server.on("POST", QStringLiteral("/cognito-idp"), [this](const RecordedRequest& r) { return handleUserPool(r); });
    server.on("GET", QStringLiteral("/oauth2/authorize"), [this](const RecordedRequest& r) { return authorize(r); });
    server.on("POST", QStringLiteral("/oauth2/token"), [this](const RecordedRequest& r) { return token(r); });
}

QString CognitoArea::userPoolId() const
{
    return QStringLiteral(TALVIO_DEV_COGNITO_USER_POOL_ID);
}

QString CognitoArea::appClientId() const
{
    return QStringLiteral(TALVIO_DEV_COGNITO_APP_CLIENT_ID);
}

// Takes the app's own Amplify configuration and overwrites only what must point here, so other
// settings stay as the app ships them. A given base wins over the running backend's address.
QString CognitoArea::clientConfiguration(quint16 redirectPort, const QUrl& base) const
{
    const std::string address = (base.isEmpty() && m_backend ? m_backend->baseUrl() : base).toString().toStdString();
    Json config = Json::parse(amplifyconfig().toStdString());
    Json& plugin = config["auth"]["plugins"]["awsCognitoAuthPlugin"];
    Json& userPool = plugin["CognitoUserPool"]["Default"];
    userPool["PoolId"] = utf8(userPoolId());
    // The client id appears twice, for the user pool and for OAuth. Both must equal appClientId(),
    // since handleUserPool and authorize each compare against it.
    userPool["AppClientId"] = utf8(appClientId());
    userPool["Endpoint"] = address + "/cognito-idp";
    Json& oauth = plugin["Auth"]["Default"]["OAuth"];
    oauth["WebDomain"] = address;
    oauth["AppClientId"] = utf8(appClientId());
    // This form, a loopback address with an explicit port and the path "/", is what
    // isAllowedRedirect accepts.
    const std::string redirect = "http://127.0.0.1:" + std::to_string(redirectPort) + "/";
    oauth["SignInRedirectURI"] = redirect;
    oauth["SignOutRedirectURI"] = redirect;
    return QString::fromStdString(config.dump());
}

QString CognitoArea::issuer() const
{
    // Before install there is no running address, so the built-in one is used. Tokens signed
    // before and after install can thus carry different issuers.
    const QString base = m_backend ? m_backend->baseUrl().toString() : QStringLiteral(TALVIO_DEV_API_BASE_URL);
    return base + QLatin1Char('/') + userPoolId();
}

// Stores the account under its trimmed, lower-case email. An account already there is replaced and
// the new one gets a fresh sub, so tokens of the old one no longer lead to an account.
QString CognitoArea::addAccount(
    const QString& email, const QString& password, AccountStatus status, const QString& name)
{
    Account account;
    account.sub = newUuid();
    account.username = account.sub;
    account.email = email.trimmed().toLower();
    account.status = status;
    // Must stay the first attribute: confirmSignUp flips it by index.
    account.attributes = { { QStringLiteral("email_verified"),
        status == AccountStatus::unconfirmed ? QStringLiteral("false") : QStringLiteral("true") } };
    if (!name.isEmpty())
        account.attributes.append({ QStringLiteral("name"), name });
    // Needs the sub, which goes into the verifier, so it has to come after the sub is set.
    setPassword(account, password);
    const QString sub = account.sub;
    m_accounts[account.email] = std::move(account);
    return sub;
}

bool CognitoArea::hasAccount(const QString& email) const
{
    return findAccount(email) != nullptr;
}

std::optional<CognitoArea::AccountState> CognitoArea::accountState(const QString& email) const
{
    const Account* account = findAccount(email);
    if (!account)
        return std::nullopt;
    return AccountState { account->sub, account->status };
}

// Signs in without a password but opens a session like any other: a grant is stored and the
// token's id recorded, so revoking and refusing work on it too. Gives an empty string unless the
// account exists and is confirmed.
QString CognitoArea::signInIdToken(const QString& email)
{
    const Account* account = findAccount(email);
    if (!account || account->status != AccountStatus::confirmed)
        return {};
    const Json tokens = issueTokens(*account, QStringLiteral("aws.cognito.signin.user.admin"), nullptr);
    return QString::fromStdString(tokens.at("IdToken").get<std::string>());
}

// Empty when the account is unknown or has no code waiting, as after a successful confirmation.
QString CognitoArea::confirmationCode(const QString& email) const
{
    const Account* account = findAccount(email);
    return account ? account->confirmationCode : QString();
}

QString CognitoArea::passwordResetCode(const QString& email) const
{
    const Account* account = findAccount(email);
    return account ? account->resetCode : QString();
}

// Tries the email first, ignoring case and outer blanks, then the exact user name. The pointer
// leads into m_accounts and must not be used after that entry is erased.
const CognitoArea::Account* CognitoArea::findAccount(const QString& usernameOrEmail) const
{
    const auto byEmail = m_accounts.find(usernameOrEmail.trimmed().toLower());
    if (byEmail != m_accounts.end())
        return &byEmail->second;
    return accountWhere([&](const Account& account) { return account.username == usernameOrEmail; });
}

CognitoArea::Account* CognitoArea::findAccount(const QString& usernameOrEmail)
{
    // Reuses the const lookup. Casting const away is allowed because this object is not const
    // here.
    return const_cast<Account*>(std::as_const(*this).findAccount(usernameOrEmail));
}

const CognitoArea::Account* CognitoArea::accountOfSub(const QString& sub) const
{
    return accountWhere([&](const Account& account) { return account.sub == sub; });
}

CognitoArea::Account* CognitoArea::accountOfSub(const QString& sub)
{
    return const_cast<Account*>(std::as_const(*this).accountOfSub(sub));
}

// A linear search, needed because the accounts are keyed by email while tokens, grants and codes
// know only the sub. Null when nothing matches.
const CognitoArea::Account* CognitoArea::accountWhere(const std::function<bool(const Account&)>& matches) const
{
    for (const auto& [email, account] : m_accounts) {
        if (matches(account))
            return &account;
    }
    return nullptr;
}

// Keeps a salt and an SRP verifier rather than the password, so the password cannot be read back.
// Each call draws a new salt, and the two fields only work as a pair.
void CognitoArea::setPassword(Account& account, const QString& password)
{
    const BigNumber salt = BigNumber::fromBytes(randomBytes(16));
    // The part of the pool id after the underscore: "region_Abc" gives "Abc".
    // respondToAuthChallenge cuts it the same way; if the two differed, no signature would match.
    const QString poolName = userPoolId().section(QLatin1Char('_'), 1);
    account.saltHex = salt.toHex();
    // Built on the sub, not the email, because initiateAuth hands the client the sub as
    // USER_ID_FOR_SRP.
    account.verifierHex = CognitoSrpServer::verifier(poolName, account.sub, password, salt).toHex();
}

// Replaces an earlier code and restarts its lifetime. No mail is sent: the code reaches the
// developer through the log, or a caller through confirmationCode().
void CognitoArea::sendConfirmationCode(Account& account)
{
    account.confirmationCode = sixDigits();
    account.confirmationCodeExpiresMs = nowMs() + kConfirmationCodeLifetimeMs;
    qInfo().noquote()
        << QStringLiteral("[cognito] confirmation code for %1: %2").arg(account.email, account.confirmationCode);
}

// Returns a whole object rather than the inner part, so it can be a complete answer or, in signUp,
// gain more fields.
CognitoArea::Json CognitoArea::codeDeliveryDetails(const Account& account) const
{
    return { { "CodeDeliveryDetails",
        { { "AttributeName", "email" }, { "DeliveryMedium", "EMAIL" },
            { "Destination", utf8(masked(account.email)) } } } };
}

// Checks the envelope, then the body, then the client, and only then passes the body to the
// operation's handler. The operation is the rest of the X-Amz-Target header after the service
// prefix.
FakeResponse CognitoArea::handleUserPool(const RecordedRequest& request)
{
    static const QByteArray prefix = "AWSCognitoIdentityProviderService.";
    const QByteArray target = request.header("X-Amz-Target");
    if (!request.header("Content-Type").startsWith("application/x-amz-json-1.1") || !target.startsWith(prefix))
        return failure("UnknownOperationException", {});
    const Json body = request.json();
    if (!body.is_object())
        return failure("SerializationException", QStringLiteral("Start of structure or map found where not expected."));
    const QByteArray operation = target.mid(prefix.size());
    // A client id that is present must be right for every operation; whether one is needed at all
    // is decided below, once the operation is known.
    if (body.contains("ClientId") && cognitoAreaText(body, "ClientId") != appClientId())
        return failure("ResourceNotFoundException",
            QStringLiteral("User pool client %1 does not exist.").arg(cognitoAreaText(body, "ClientId")));

    using Handler = FakeResponse (CognitoArea::*)(const Json&);
    static const std::map<QByteArray, Handler> handlers = {
        { "InitiateAuth", &CognitoArea::initiateAuth },
        { "RespondToAuthChallenge", &CognitoArea::respondToAuthChallenge },
        { "SignUp", &CognitoArea::signUp },
        { "ConfirmSignUp", &CognitoArea::confirmSignUp },
        { "ResendConfirmationCode", &CognitoArea::resendConfirmationCode },
        { "ForgotPassword", &CognitoArea::forgotPassword },
        { "ConfirmForgotPassword", &CognitoArea::confirmForgotPassword },
        { "GetUser", &CognitoArea::getUser },
        { "DeleteUser", &CognitoArea::deleteUser },
        { "RevokeToken", &CognitoArea::revokeToken },
    };
    const auto handler = handlers.find(operation);
    if (handler == handlers.end())
        return failure("UnknownOperationException", {});
    // These two identify the user by access token alone, so they may come without a client id.
    if (operation != "GetUser" && operation != "DeleteUser" && !body.contains("ClientId"))
        return failure("InvalidParameterException", QStringLiteral("Missing required parameter ClientId"));
    return (this->*handler->second)(body);
}

// Handles two flows: a refresh, which gives tokens at once, and the first half of a password
// sign-in, which gives a challenge for respondToAuthChallenge.
FakeResponse CognitoArea::initiateAuth(const Json& body)
{
    const QString flow = cognitoAreaText(body, "AuthFlow");
    const Json parameters = body.value("AuthParameters", Json::object());
    if (flow == QLatin1String("REFRESH_TOKEN_AUTH") || flow == QLatin1String("REFRESH_TOKEN")) {
        // The refresh token itself is the key of its grant, so an unknown token and one whose
        // grant was erased get the same answer.
        const auto grant = m_grants.find(cognitoAreaText(parameters, "REFRESH_TOKEN"));
        if (grant == m_grants.end())
            return failure("NotAuthorizedException", QStringLiteral("Invalid Refresh Token"));
        if (m_revokedOrigins.contains(grant->second.originJti))
            return failure("NotAuthorizedException", QStringLiteral("Refresh Token has been revoked"));
        if (grant->second.expiresMs <= nowMs())
            return failure("NotAuthorizedException", QStringLiteral("Refresh Token has expired"));
        // The grant can outlive its account, for instance when the account is replaced under the
        // same email.
        const Account* account = accountOfSub(grant->second.sub);
        if (!account)
            return failure("NotAuthorizedException", QStringLiteral("User does not exist."));
        // Passing the grant keeps the session's origin_jti and sign-in time, and leaves the client
        // with the refresh token it already has.
        return answer({ { "AuthenticationResult", issueTokens(*account, grant->second.scope, &grant->second) },
            { "ChallengeParameters", Json::object() } });
    }
    if (flow != QLatin1String("USER_SRP_AUTH"))
        return failure("InvalidParameterException", QStringLiteral("Unsupported auth flow: %1").arg(flow));

    const Account* account = findAccount(cognitoAreaText(parameters, "USERNAME"));
    if (!account)
        return failure("UserNotFoundException", QStringLiteral("User does not exist."));
    // Accounts made for a hosted provider have no verifier, so they cannot sign in with a
    // password.
    if (account->verifierHex.isEmpty())
        return incorrectPassword();
    // Reported before a challenge is made. An unconfirmed account, by contrast, gets its challenge
    // and is told only after proving the password.
    if (account->status == AccountStatus::resetRequired)
        return failure("PasswordResetRequiredException", QStringLiteral("Password reset required for the user"));
    const CognitoSrpServer server(BigNumber::fromHex(account->verifierHex));
    // Derived from the client's public value and the stored verifier. Only this key is kept for
    // the second call; the server object ends with this one.
    const std::optional<QByteArray> key = server.authenticationKey(cognitoAreaText(parameters, "SRP_A"));
    if (!key)
        return failure("InvalidParameterException", QStringLiteral("Invalid SRP_A"));
    // Doubles as the key of the pending challenge: the client sends it back unchanged, and that is
    // how the second call finds the first. As it is random, one account can have several sign-ins
    // under way.
    const QString secretBlock = QString::fromLatin1(randomBytes(64).toBase64());
    m_challenges[secretBlock] = { account->sub, *key, nowMs() + kChallengeLifetimeMs };
    const Json challenge = {
        { "SALT", account->saltHex.toStdString() },
        { "SECRET_BLOCK", utf8(secretBlock) },
        { "SRP_B", utf8(server.srpB()) },
        { "USERNAME", utf8(account->username) },
        { "USER_ID_FOR_SRP", utf8(account->sub) },
    };
    return answer({ { "ChallengeName", "PASSWORD_VERIFIER" }, { "ChallengeParameters", challenge } });
}

// The second half of a password sign-in. It recomputes the signature the client should have made
// from the shared key and compares the two, so the password never travels.
FakeResponse CognitoArea::respondToAuthChallenge(const Json& body)
{
    if (cognitoAreaText(body, "ChallengeName") != QLatin1String("PASSWORD_VERIFIER"))
        return failure("InvalidParameterException", QStringLiteral("Unsupported challenge"));
    const Json responses = body.value("ChallengeResponses", Json::object());
    const QString secretBlock = cognitoAreaText(responses, "PASSWORD_CLAIM_SECRET_BLOCK");
    const auto pending = m_challenges.find(secretBlock);
    // A challenge expires at the very millisecond of its limit. An expired one is removed here,
    // when somebody tries to claim it.
    if (pending == m_challenges.end() || pending->second.expiresMs <= nowMs()) {
        if (pending != m_challenges.end())
            m_challenges.erase(pending);
        return failure("NotAuthorizedException", QStringLiteral("Invalid session for the user, session is expired."));
    }
    // Copied because erasing the entry invalidates the iterator. It is erased before the checks,
    // so a wrong password also uses it up and the client must start again with InitiateAuth.
    const PasswordChallenge challenge = pending->second;
    m_challenges.erase(pending); // one claim per challenge

    const Account* account = accountOfSub(challenge.sub);
    // The client must answer with the sub it was given in the challenge, not with the email it
    // typed.
    if (!account || cognitoAreaText(responses, "USERNAME") != challenge.sub)
        return incorrectPassword();
    const QString poolName = userPoolId().section(QLatin1Char('_'), 1);
    // The signature covers the decoded secret block and the timestamp exactly as the client wrote
    // it; formatting the timestamp anew would change the result.
    const QByteArray expected = CognitoSrpGroup::claimSignature(challenge.key, poolName, challenge.sub,
        QByteArray::fromBase64(secretBlock.toLatin1()), cognitoAreaText(responses, "TIMESTAMP"));
    if (!sameText(QString::fromLatin1(expected), cognitoAreaText(responses, "PASSWORD_CLAIM_SIGNATURE")))
        return incorrectPassword();
    // Comes after the signature check, so a wrong password on an unconfirmed account is answered
    // as a wrong password.
    if (account->status == AccountStatus::unconfirmed)
        return failure("UserNotConfirmedException", QStringLiteral("User is not confirmed."));
    const QString scope = QStringLiteral("aws.cognito.signin.user.admin");
    return answer({ { "AuthenticationResult", issueTokens(*account, scope, nullptr) },
        { "ChallengeParameters", Json::object() } });
}

// Without a grant this opens a new session with its own refresh token; with one it renews the
// tokens of that session. Both tokens carry the grant's origin_jti, which lets a single revocation
// end all of them.
CognitoArea::Json CognitoArea::issueTokens(
    const Account& account, const QString& scope, const Grant* grant, QString* refreshToken)
{
    // Seconds, as JWT claims require; the grant's expiry next to it stays in milliseconds.
    const qint64 now = nowMs() / 1000;
    QString newRefreshToken;
    Grant session;
    if (!grant) {
        newRefreshToken = randomUrlSafe(48);
        session = { account.sub, newUuid(), scope, now, nowMs() + kRefreshTokenLifetimeSeconds * 1000 };
        m_grants[newRefreshToken] = session;
        // From here on both cases read through grant. session is declared outside the block so
        // that it outlives this pointer's use.
        grant = &session;
    }
    // The ID token names the client in "aud" while the access token uses "client_id", and only
    // this one carries the user's attributes.
    Json id = {
        { "sub", utf8(account.sub) },
        { "iss", utf8(issuer()) },
        { "cognito:username", utf8(account.username) },
        { "origin_jti", utf8(grant->originJti) },
        { "aud", utf8(appClientId()) },
        { "event_id", utf8(newUuid()) },
        { "token_use", "id" },
        { "auth_time", grant->authTime },
        { "exp", now + kTokenLifetimeSeconds },
        { "iat", now },
        { "jti", utf8(newUuid()) },
        { "email", utf8(account.email) },
    };
    // Remembered so that refuseIdTokens can later refuse every ID token issued up to then.
    m_issuedIdTokenIds.insert(cognitoAreaText(id, "jti"));
    // Attributes are stored as text, but in the token identities becomes parsed JSON and
    // email_verified a real boolean. A false in the last argument of parse makes bad JSON a
    // discarded value instead of an exception.
    for (const auto& [name, value] : account.attributes) {
        if (name == QLatin1String("identities"))
            id["identities"] = Json::parse(value.toStdString(), nullptr, false);
        else
            id[utf8(name)]
                = name == QLatin1String("email_verified") ? Json(value == QLatin1String("true")) : Json(utf8(value));
    }
    const Json access = {
        { "sub", utf8(account.sub) },
        { "iss", utf8(issuer()) },
        { "client_id", utf8(appClientId()) },
        { "origin_jti", utf8(grant->originJti) },
        { "event_id", utf8(newUuid()) },
        { "token_use", "access" },
        { "scope", utf8(grant->scope) },
        { "auth_time", grant->authTime },
        { "exp", now + kTokenLifetimeSeconds },
        { "iat", now },
        { "jti", utf8(newUuid()) },
        { "username", utf8(account.username) },
    };
    Json result = {
        { "AccessToken", utf8(m_jwt.sign(access)) },
        { "ExpiresIn", kTokenLifetimeSeconds },
        { "IdToken", utf8(m_jwt.sign(id)) },
    };
    // Left out when renewing, where no new refresh token was made.
    if (!newRefreshToken.isEmpty())
        result["RefreshToken"] = utf8(newRefreshToken);
    result["TokenType"] = "Bearer";
    // token() needs the refresh token on its own for its differently named fields. It is empty
    // after a renewal.
    if (refreshToken)
        *refreshToken = newRefreshToken;
    return result;
}

// Creates an unconfirmed account and logs its code. The account can't sign in until confirmSignUp,
// yet it already occupies the email.
FakeResponse CognitoArea::signUp(const Json& body)
{
    const QString email = cognitoAreaText(body, "Username").trimmed().toLower();
    if (!email.contains(QLatin1Char('@')))
        return failure("InvalidParameterException", QStringLiteral("Username should be an email."));
    if (findAccount(email))
        return failure("UsernameExistsException", QStringLiteral("An account with the given email already exists."));
    const QString password = cognitoAreaText(body, "Password");
    if (password.size() < kMinimumPasswordLength)
        return weakPassword();
    QString name;
    for (const Json& attribute : body.value("UserAttributes", Json::array())) {
        // Only the name is taken from the attributes; if it is given twice, the last one wins.
        if (attribute.is_object() && cognitoAreaText(attribute, "Name") == QLatin1String("name"))
            name = cognitoAreaText(attribute, "Value");
    }
    const QString sub = addAccount(email, password, AccountStatus::unconfirmed, name);
    // Finds the account just stored because email was trimmed and lowered as addAccount does. With
    // another spelling, operator[] would create a blank account here.
    Account& account = m_accounts[email];
    sendConfirmationCode(account);
    Json result = codeDeliveryDetails(account);
    result["UserConfirmed"] = false;
    result["UserSub"] = utf8(sub);
    return answer(result);
}

FakeResponse CognitoArea::confirmSignUp(const Json& body)
{
    Account* account = findAccount(cognitoAreaText(body, "Username"));
    if (!account)
        return unknownUser();
    if (account->status != AccountStatus::unconfirmed)
        return failure(
            "NotAuthorizedException", QStringLiteral("User cannot be confirmed. Current status is CONFIRMED"));
    // Must come before the comparison: with no code waiting, an empty code in the request would
    // otherwise equal the empty stored one.
    if (account->confirmationCode.isEmpty() || account->confirmationCodeExpiresMs <= nowMs())
        return expiredCode();
    if (!sameText(account->confirmationCode, cognitoAreaText(body, "ConfirmationCode")))
        return wrongCode();
    account->status = AccountStatus::confirmed;
    account->confirmationCode.clear();
    // Relies on addAccount putting this attribute first. ID tokens issued from now on carry it as
    // true.
    account->attributes[0].second = QStringLiteral("true"); // email_verified
    qInfo().noquote() << "[cognito] confirmed" << account->email;
    return answer(Json::object());
}

FakeResponse CognitoArea::resendConfirmationCode(const Json& body)
{
    Account* account = findAccount(cognitoAreaText(body, "Username"));
    if (!account)
        return unknownUser();
    if (account->status != AccountStatus::unconfirmed)
        return failure("InvalidParameterException", QStringLiteral("User is already confirmed."));
    // The earlier code stops working, as only the latest is stored.
    sendConfirmationCode(*account);
    return answer(codeDeliveryDetails(*account));
}

FakeResponse CognitoArea::forgotPassword(const Json& body)
{
    Account* account = findAccount(cognitoAreaText(body, "Username"));
    if (!account)
        return unknownUser();
    // An unconfirmed account has no verified address to send to, and a provider account has no
    // password to reset.
    if (account->status == AccountStatus::unconfirmed || account->verifierHex.isEmpty())
        return failure("InvalidParameterException",
            QStringLiteral("Cannot reset password for the user as there is no registered/verified email or "
                           "phone_number"));
    // Only the code is set; the old password goes on working until confirmForgotPassword succeeds.
    account->resetCode = sixDigits();
    account->resetCodeExpiresMs = nowMs() + kResetCodeLifetimeMs;
    qInfo().noquote()
        << QStringLiteral("[cognito] password reset code for %1: %2").arg(account->email, account->resetCode);
    return answer(codeDeliveryDetails(*account));
}

// Checks the code first and the new password second. A password that is too short leaves the code
// in place, so the user can try again with the same one.
FakeResponse CognitoArea::confirmForgotPassword(const Json& body)
{
    Account* account = findAccount(cognitoAreaText(body, "Username"));
    if (!account)
        return unknownUser();
    // Covers both a code that was never asked for and one already used, since success clears it.
    if (account->resetCode.isEmpty() || account->resetCodeExpiresMs <= nowMs())
        return expiredCode();
    if (!sameText(account->resetCode, cognitoAreaText(body, "ConfirmationCode")))
        return wrongCode();
    const QString password = cognitoAreaText(body, "Password");
    if (password.size() < kMinimumPasswordLength)
        return weakPassword();
    setPassword(*account, password);
    account->resetCode.clear();
    // Also lifts resetRequired, which would otherwise keep initiateAuth refusing the account.
    account->status = AccountStatus::confirmed;
    qInfo().noquote() << "[cognito] password reset for" << account->email;
    return answer(Json::object());
}

// Gives either the account or the finished refusal, so a caller can return the refusal as it
// stands.
std::variant<CognitoArea::Account*, FakeResponse> CognitoArea::accountOfAccessToken(const Json& body)
{
    const auto claims = m_jwt.verify(cognitoAreaText(body, "AccessToken"));
    // ID tokens carry a good signature from the same key, so the signature alone does not show
    // that this is an access token.
    if (!claims || cognitoAreaText(*claims, "token_use") != QLatin1String("access"))
        return failure("NotAuthorizedException", QStringLiteral("Invalid Access Token"));
    if (m_revokedOrigins.contains(cognitoAreaText(*claims, "origin_jti")))
        return failure("NotAuthorizedException", QStringLiteral("Access Token has been revoked"));
    // exp is in seconds and the clock in milliseconds. A token without exp counts as 0 and
    // therefore as expired.
    if (claims->value("exp", qint64(0)) * 1000 <= nowMs())
        return failure("NotAuthorizedException", QStringLiteral("Access Token has expired"));
    Account* account = accountOfSub(cognitoAreaText(*claims, "sub"));
    if (!account)
        return failure("UserNotFoundException", QStringLiteral("User does not exist."));
    return account;
}

FakeResponse CognitoArea::getUser(const Json& body)
{
    const auto found = accountOfAccessToken(body);
    if (const auto* refusal = std::get_if<FakeResponse>(&found))
        return *refusal;
    const Account& account = *std::get<Account*>(found);
    // All values are text here, email_verified included, whereas the ID token carries that one as
    // a boolean. The sub and the email are added by hand because they are fields of the account,
    // not entries in its attributes.
    Json attributes = Json::array({ { { "Name", "sub" }, { "Value", utf8(account.sub) } } });
    for (const auto& [name, value] : account.attributes)
        attributes.push_back({ { "Name", utf8(name) }, { "Value", utf8(value) } });
    attributes.push_back({ { "Name", "email" }, { "Value", utf8(account.email) } });
    return answer({ { "UserAttributes", attributes }, { "Username", utf8(account.username) } });
}

FakeResponse CognitoArea::deleteUser(const Json& body)
{
    const auto found = accountOfAccessToken(body);
    if (const auto* refusal = std::get_if<FakeResponse>(&found))
        return *refusal;
    const Account* account = std::get<Account*>(found);
    // Copied first: account points into the entry erased below, and the sub is still needed to end
    // the sessions.
    const QString sub = account->sub;
    qInfo().noquote() << "[cognito] deleted" << account->email;
    m_accounts.erase(account->email);
    revokeSessionsOf(sub);
    return answer(Json::object());
}

// Ends the whole session: recording its origin_jti also stops the access and ID tokens already
// handed out. An unknown token gets the same empty success, so revoking twice does no harm.
FakeResponse CognitoArea::revokeToken(const Json& body)
{
    const auto grant = m_grants.find(cognitoAreaText(body, "Token"));
    if (grant != m_grants.end()) {
        m_revokedOrigins.insert(grant->second.originJti);
        m_grants.erase(grant);
    }
    return answer(Json::object());
}

void CognitoArea::revokeSessionsOf(const QString& sub)
{
    for (auto it = m_grants.begin(); it != m_grants.end();) {
        if (it->second.sub == sub) {
            m_revokedOrigins.insert(it->second.originJti);
            // erase returns the next entry, so the loop advances itself only when nothing was
            // erased.
            it = m_grants.erase(it);
        } else {
            ++it;
        }
    }
}

// The account is made at the first sign-in through a provider and found again afterwards, so the
// user keeps the same sub until the account is deleted. It gets no verifier, which is what shuts
// it out of the password operations.
CognitoArea::Account& CognitoArea::hostedProviderAccount(const QString& provider)
{
    const bool google = provider == QLatin1String("Google");
    const QString email = google ? QStringLiteral("demo.google@talvio.app") : QStringLiteral("demo.apple@talvio.app");
    if (Account* existing = findAccount(email))
        return *existing;
    const QString providerUserId = google ? QStringLiteral("104729384756") : QStringLiteral("001234.5f6a7b8c9d.0123");
    const QString given = google ? QStringLiteral("Gia") : QStringLiteral("Ari");
    const QString family = google ? QStringLiteral("Moreno") : QStringLiteral("Lund");
    // Kept as JSON text because attributes hold strings; issueTokens parses it back into the
    // claim.
    const Json identities = Json::array(
        { { { "userId", utf8(providerUserId) }, { "providerName", utf8(provider) }, { "providerType", utf8(provider) },
            { "issuer", nullptr }, { "primary", "true" }, { "dateCreated", std::to_string(nowMs()) } } });
    Account account;
    account.sub = newUuid();
    // Unlike a password account's, this user name is not the sub; it has the form provider,
    // underscore, the provider's own user id.
    account.username = provider.toLower() + QLatin1Char('_') + providerUserId;
    account.email = email;
    account.attributes = {
        { QStringLiteral("identities"), QString::fromStdString(identities.dump()) },
        { QStringLiteral("email_verified"), QStringLiteral("true") },
        { QStringLiteral("name"), given + QLatin1Char(' ') + family },
        { QStringLiteral("given_name"), given },
        { QStringLiteral("family_name"), family },
    };
    return m_accounts[email] = std::move(account);
}

// The first half of the hosted sign-in. A wrong client or redirect is answered with a plain error
// page, since there is no accepted address to send the browser to; later errors go back to the app
// through the redirect.
FakeResponse CognitoArea::authorize(const RecordedRequest& request)
{
    if (request.queryValue(QStringLiteral("client_id")) != appClientId())
        return FakeResponse::text("An error was encountered with the requested page: invalid client_id.", 400);
    const QUrl redirect(request.queryValue(QStringLiteral("redirect_uri")));
    if (!isAllowedRedirect(redirect))
        return FakeResponse::text("An error was encountered with the requested page: redirect_mismatch.", 400);

    const QString state = request.queryValue(QStringLiteral("state"));
    // Success and refusal both pass through here, so the app gets its state back either way and
    // can match the answer to its request.
    auto redirectWith = [&](QList<QPair<QString, QString>> items) {
        if (!state.isEmpty())
            items.append({ QStringLiteral("state"), state });
        return FakeResponse::empty(302).withHeader("Location", withQuery(redirect, items).toEncoded());
    };
    auto refuse = [&](const QString& error, const QString& description) {
        return redirectWith(
            { { QStringLiteral("error"), error }, { QStringLiteral("error_description"), description } });
    };
    if (request.queryValue(QStringLiteral("response_type")) != QLatin1String("code"))
        return refuse(QStringLiteral("unsupported_response_type"), QStringLiteral("response_type must be code"));
    const QString challenge = request.queryValue(QStringLiteral("code_challenge"));
    // A SHA-256 hash in unpadded base64url has 43 characters, so a shorter challenge cannot be
    // one.
    if (request.queryValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256") || challenge.size() < 43)
        return refuse(QStringLiteral("invalid_request"), QStringLiteral("PKCE with S256 is required"));
    const QString provider = request.queryValue(QStringLiteral("identity_provider"));
    if (provider != QLatin1String("Google") && provider != QLatin1String("SignInWithApple"))
        return refuse(
            QStringLiteral("invalid_request"), QStringLiteral("identity_provider must be Google or SignInWithApple"));

    // The provider's page is skipped: its demo user signs in at once.
    const Account& account = hostedProviderAccount(provider);
    const QString code = randomUrlSafe(32);
    // Keeps what token() must compare later, the redirect and the challenge, along with the scope
    // the tokens will carry.
    m_codes[code] = { account.sub, redirect.toString(), challenge, request.queryValue(QStringLiteral("scope")),
        nowMs() + kAuthorizationCodeLifetimeMs };
    qInfo().noquote() << "[cognito] hosted sign-in of" << account.email << "through" << provider;
    return redirectWith({ { QStringLiteral("code"), code } });
}

FakeResponse CognitoArea::token(const RecordedRequest& request)
{
    // In a form body "+" stands for a blank.
    QByteArray body = request.body;
    // QUrlQuery leaves "+" alone, so it is turned into an escaped blank first: "a+b" reads as "a
    // b". A real plus arrives as "%2B" and is untouched by this.
    const QUrlQuery form(QString::fromLatin1(body.replace('+', "%20")));
    auto field = [&form](const char* name) { return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    if (field("grant_type") != QLatin1String("authorization_code"))
        return oauthFailure("unsupported_grant_type");
    if (field("client_id") != appClientId())
        return oauthFailure("invalid_client");
    const auto found = m_codes.find(field("code"));
    if (found == m_codes.end())
        return oauthFailure("invalid_grant");
    // Copied before the entry goes. The code is erased ahead of the checks, so an exchange that
    // fails uses it up as well.
    const AuthorizationCode code = found->second;
    m_codes.erase(found); // a code is good for one exchange
    // The redirect must be the same text as at authorize, and the hash of the verifier must equal
    // the challenge stored there. This ties the exchange to the client that began the sign-in.
    if (code.expiresMs <= nowMs() || code.redirectUri != field("redirect_uri")
        || !sameText(base64UrlSha256(field("code_verifier")), code.codeChallenge))
        return oauthFailure("invalid_grant");
    const Account* account = accountOfSub(code.sub);
    if (!account)
        return oauthFailure("invalid_grant");
    QString refreshToken;
    const Json tokens = issueTokens(*account, code.scope, nullptr, &refreshToken);
    return FakeResponse::json({ { "id_token", tokens["IdToken"] }, { "access_token", tokens["AccessToken"] },
        { "refresh_token", utf8(refreshToken) }, { "expires_in", kTokenLifetimeSeconds }, { "token_type", "Bearer" } });
}

// Decides who an ID token belongs to. It must carry a good signature, be an ID token for this
// client, belong to a session that is not revoked, not be refused by its own id and not have
// expired.
std::optional<CognitoArea::Identity> CognitoArea::validateIdToken(const QString& idToken) const
{
    const auto claims = m_jwt.verify(idToken);
    if (!claims || cognitoAreaText(*claims, "token_use") != QLatin1String("id")
        || cognitoAreaText(*claims, "aud") != appClientId()
        || m_revokedOrigins.contains(cognitoAreaText(*claims, "origin_jti"))
        || m_refusedIdTokenIds.contains(cognitoAreaText(*claims, "jti"))
        || claims->value("exp", qint64(0)) * 1000 <= nowMs())
        return std::nullopt;
    // The account is looked up again, so a token stops working once its account is deleted. The
    // email comes from the account, not from the claim.
    const Account* account = accountOfSub(cognitoAreaText(*claims, "sub"));
    if (!account)
        return std::nullopt;
    return Identity { account->sub, account->email };
}

std::optional<CognitoArea::Identity> CognitoArea::identityOf(const RecordedRequest& request) const
{
    const QByteArray authorization = request.header("Authorization");
    static const QByteArray scheme = "Bearer ";
    // The scheme is matched exactly, including its case and the blank after it.
    if (!authorization.startsWith(scheme))
        return std::nullopt;
    return validateIdToken(QString::fromLatin1(authorization.mid(scheme.size()).trimmed()));
}

// Without a token it refuses every ID token issued so far. Sessions stay alive: a token issued
// later has a new id that is not in the set, so a client can recover by refreshing.
void CognitoArea::refuseIdTokens(const std::optional<QString>& idToken)
{
    if (!idToken) {
        m_refusedIdTokenIds.insert(m_issuedIdTokenIds.begin(), m_issuedIdTokenIds.end());
        return;
    }
    // A token that does not verify is ignored, as its id could not be relied on.
    if (const auto claims = m_jwt.verify(*idToken))
        m_refusedIdTokenIds.insert(cognitoAreaText(*claims, "jti"));
}
