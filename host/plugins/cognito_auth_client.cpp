/*
 * Signs users in to a Cognito user pool, by password or through its hosted pages in the browser,
 * and looks after the tokens. configure() must come first, since requests to the pool need its
 * settings. Both sign-ins end in adoptTokens(), which sets the session in memory and then saves
 * it; currentTokens() reads the store on first need and fetchAuthSession() renews tokens close to
 * expiry. Other calls can run at each co_await, so m_loaded and m_sessionGeneration tell a resumed
 * coroutine whether a sign-in or sign-out has overtaken it.
 */
#include "host/plugins/cognito_auth_client.h"

#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/utils/jwt_decoder.h"
#include "host/plugins/cognito_srp.h"
#include "host/plugins/cognito_srp_group.h"
#include "host/plugins/cognito_token_store.h"
#include "host/plugins/cognito_user_pool_api.h"
#include "host/plugins/oauth_loopback_listener.h"
#include "packages/core/clock/clock.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <QCoro/QCoroSignal>

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A missing key and a value that is not a string both give an empty string, so callers need only
// one test.
QString text(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

AuthException error(const char* kind, const QString& message)
{
    return AuthException(QString::fromLatin1(kind), message);
}

// A successful answer of the pool (status 200) in a shape this app does not know.
AuthException unexpectedAnswer()
{
    return AuthException(QString::fromLatin1(AuthException::kNetwork),
        QStringLiteral("The user pool gave an answer this app does not know."), 200);
}

// Steps of a sign-in that the pool reports as errors but the app handles as results.
std::optional<SignInResult> nextStepOf(const AuthException& failure)
{
    // An empty result means the failure is a real one, and signIn() passes it on.
    if (failure.is("UserNotConfirmedException"))
        return SignInResult { false, AuthSignInStep::confirmSignUp, {} };
    if (failure.is("PasswordResetRequiredException"))
        return SignInResult { false, AuthSignInStep::resetPassword, {} };
    return std::nullopt;
}

// A challenge not in the table, or an empty name, becomes "other" and keeps its name, so the
// caller still learns what the pool asked for.
SignInResult nextStepOf(const QString& challengeName)
{
    static const std::pair<const char*, AuthSignInStep> steps[] = {
        { "NEW_PASSWORD_REQUIRED", AuthSignInStep::confirmSignInWithNewPassword },
        { "SMS_MFA", AuthSignInStep::confirmSignInWithSmsMfaCode },
        { "SOFTWARE_TOKEN_MFA", AuthSignInStep::confirmSignInWithTotpMfaCode },
        { "SELECT_MFA_TYPE", AuthSignInStep::continueSignInWithMfaSelection },
        { "MFA_SETUP", AuthSignInStep::continueSignInWithTotpSetup },
        { "CUSTOM_CHALLENGE", AuthSignInStep::confirmSignInWithCustomChallenge },
    };
    for (const auto& [name, step] : steps) {
        if (challengeName == QLatin1String(name))
            return SignInResult { false, step, challengeName };
    }
    return SignInResult { false, AuthSignInStep::other, challengeName };
}

// The claims of a token of the pool; an empty object when it cannot be read.
Json claimsOf(const QString& token)
{
    try {
        return JwtDecoder::payload(token);
    } catch (const JsonFormatError&) {
        return Json::object();
    }
}

// The token's own exp claim wins. Only without a whole number there is the expiry counted from
// now: with a lifetime of 3600, a token received at 10:00 expires at 11:00 UTC.
QDateTime expiryOf(const QString& token, qint64 expiresInSeconds)
{
    const Json claims = claimsOf(token);
    const auto exp = claims.find("exp");
    if (exp != claims.end() && exp->is_number_integer())
        return QDateTime::fromSecsSinceEpoch(exp->get<qint64>(), Qt::UTC);
    return Clock::instance().now().toUTC().addSecs(expiresInSeconds);
}

// Falls back to one hour when the answer gives no whole number.
qint64 seconds(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : 3600;
}

// The tokens of an AuthenticationResult (JSON API) or of the token endpoint (hosted pages). A refresh
// brings no new refresh token; the current one goes on.
CognitoUserPoolTokens tokensOf(const Json& answer, const char* id, const char* access, const char* refresh,
    const char* expiresIn, const QString& currentRefreshToken = {})
{
    CognitoUserPoolTokens tokens;
    tokens.idToken = text(answer, id);
    tokens.accessToken = text(answer, access);
    tokens.refreshToken = text(answer, refresh);
    // At a sign-in there is no current token to fall back on, so an answer without a refresh token
    // is refused by the check below. At a refresh the old one fills the gap.
    if (tokens.refreshToken.isEmpty())
        tokens.refreshToken = currentRefreshToken;
    if (tokens.idToken.isEmpty() || tokens.accessToken.isEmpty() || tokens.refreshToken.isEmpty())
        throw unexpectedAnswer();
    // One lifetime serves both tokens, and only as the fallback: each token's own claim can still
    // give it a different expiry.
    const qint64 lifetime = seconds(answer, expiresIn);
    tokens.idTokenExpiresAt = expiryOf(tokens.idToken, lifetime);
    tokens.accessTokenExpiresAt = expiryOf(tokens.accessToken, lifetime);
    return tokens;
}

// The JSON API nests its tokens one level down and names them differently from the token endpoint,
// so the key names are passed on to tokensOf().
CognitoUserPoolTokens authenticationResultTokens(const Json& answer, const QString& currentRefreshToken = {})
{
    const auto result = answer.find("AuthenticationResult");
    if (result == answer.end() || !result->is_object())
        throw unexpectedAnswer();
    return tokensOf(*result, "IdToken", "AccessToken", "RefreshToken", "ExpiresIn", currentRefreshToken);
}

// One token close to its end is enough, since both are renewed together. The margin keeps a token
// from expiring on its way to a server, and an unknown expiry counts as expired.
bool needsRefresh(const CognitoUserPoolTokens& tokens)
{
    const QDateTime soon = Clock::instance().now().toUTC().addMSecs(CognitoAuthClient::kRefreshMarginMs);
    return !tokens.idTokenExpiresAt.isValid() || !tokens.accessTokenExpiresAt.isValid()
        || tokens.idTokenExpiresAt <= soon || tokens.accessTokenExpiresAt <= soon;
}

AuthCodeDeliveryDetails deliveryDetailsOf(const Json& answer)
{
    const auto details = answer.find("CodeDeliveryDetails");
    if (details == answer.end() || !details->is_object())
        return {};
    return { text(*details, "Destination"), text(*details, "DeliveryMedium"), text(*details, "AttributeName") };
}

// 32 bytes make 44 base64 characters, the last of them padding; without it 43 remain, the shortest
// code verifier that PKCE allows. The URL-safe alphabet lets the text stand in a query unchanged.
QString randomUrlSafe(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    for (char& byte : random)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Names and values are encoded before they are joined, so an "&" or "=" inside a value becomes %26
// or %3D and cannot start a new field.
QByteArray formEncoded(const QList<QPair<QString, QString>>& fields)
{
    QByteArrayList pairs;
    for (const auto& [name, value] : fields)
        pairs << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    return pairs.join('&');
}

QUrl hostedPage(const CognitoAuthConfig& config, const QString& path)
{
    QUrl url = config.webDomain;
    url.setPath(path);
    return url;
}

// The port must be written out, because port() gives -1 otherwise and there would be nothing to
// listen on. "localhost" is tested by name since QHostAddress reads only numeric addresses.
bool isLoopbackRedirect(const QUrl& redirect)
{
    const QHostAddress host(redirect.host());
    return redirect.scheme() == QLatin1String("http") && redirect.port() > 0
        && (redirect.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()));
}

} // namespace

CognitoAuthClient::CognitoAuthClient(QObject* parent)
    : AuthClientPlugin(QString::fromLatin1(kChannel), parent)
    , m_api(new CognitoUserPoolApi(this))
{
}

CognitoAuthClient::~CognitoAuthClient() = default;

// Only the first successful call counts; a later one returns false and changes nothing. m_config
// is set last, so when parsing throws, the client stays unconfigured and can be configured again.
bool CognitoAuthClient::configure(const QString& configuration)
{
    if (m_config)
        return false;
    CognitoAuthConfig config = CognitoAuthConfig::parse(configuration);
    m_store = std::make_unique<CognitoTokenStore>(config.appClientId);
    m_config = std::move(config);
    return true;
}

const CognitoAuthConfig& CognitoAuthClient::requireConfig() const
{
    if (!m_config)
        throw error(AuthException::kConfiguration, QStringLiteral("The authentication client is not configured."));
    return *m_config;
}

// The arguments are taken by value, so they live in the coroutine for as long as the request runs.
// Without a configuration the exception comes out of the awaited task.
QCoro::Task<Json> CognitoAuthClient::callUserPool(QString operation, Json body)
{
    const QUrl endpoint = requireConfig().endpoint;
    co_return co_await m_api->call(endpoint, std::move(operation), std::move(body));
}

// The store is read until one load has been taken over, and after that memory alone answers.
// Nothing is refreshed here, so the tokens may have expired.
QCoro::Task<std::optional<CognitoUserPoolTokens>> CognitoAuthClient::currentTokens()
{
    requireConfig();
    if (!m_loaded) {
        // Two callers can wait here at once. The first to resume sets m_loaded, and the second
        // then drops what it read.
        std::optional<CognitoUserPoolTokens> stored = co_await m_store->load();
        // A sign-in or sign-out that ended while the store was read is newer than what it held.
        if (!m_loaded) {
            m_tokens = std::move(stored);
            m_loaded = true;
        }
    }
    // A copy: GCC 12 moves from a member named in co_return.
    std::optional<CognitoUserPoolTokens> tokens = m_tokens;
    co_return tokens;
}

// May read the store first, so a session kept from an earlier run also blocks a new sign-in.
QCoro::Task<> CognitoAuthClient::requireSignedOut()
{
    const std::optional<CognitoUserPoolTokens> tokens = co_await currentTokens();
    if (tokens)
        throw error(AuthException::kInvalidState, QStringLiteral("A user is already signed in."));
}

// Memory is updated before the first co_await, so other calls see the new session while it is
// still being saved. The raised generation makes a refresh that is still under way discard its
// answer.
QCoro::Task<> CognitoAuthClient::adoptTokens(CognitoUserPoolTokens tokens)
{
    ++m_sessionGeneration;
    m_tokens = tokens;
    m_loaded = true;
    const bool kept = co_await m_store->save(std::move(tokens));
    if (!kept)
        qWarning() << "[CognitoAuth] the secure store refused the session; it lasts for this run only";
}

// The same order as in adoptTokens(): the user counts as signed out at once, even if the store is
// slow or fails. Setting m_loaded keeps a store read still under way from bringing the old session
// back.
QCoro::Task<> CognitoAuthClient::forgetTokens()
{
    ++m_sessionGeneration;
    m_tokens.reset();
    m_loaded = true;
    const bool removed = co_await m_store->clear();
    if (!removed)
        qWarning() << "[CognitoAuth] the secure store could not remove the session";
}

// An empty result means that the session changed during the request and the answer was dropped.
// The generation is not raised here, because renewed tokens continue the same session.
QCoro::Task<std::optional<CognitoUserPoolTokens>> CognitoAuthClient::refreshTokens(CognitoUserPoolTokens tokens)
{
    // Must be read before the request goes out. If it is 4 here and a sign-out makes it 5
    // meanwhile, the answer belongs to a session that has ended and must not be stored.
    const quint64 generation = m_sessionGeneration;
    const Json body = {
        { "AuthFlow", "REFRESH_TOKEN_AUTH" },
        { "ClientId", utf8(requireConfig().appClientId) },
        { "AuthParameters", { { "REFRESH_TOKEN", utf8(tokens.refreshToken) } } },
    };
    const QString operation = QStringLiteral("InitiateAuth");
    Json answer;
    try {
        answer = co_await callUserPool(operation, body);
    } catch (const AuthException& failure) {
        // For this call the error means that the pool no longer accepts the refresh token, so only
        // a new sign-in helps. Other failures, such as a lost connection, keep their kind and can
        // be tried again.
        if (failure.is("NotAuthorizedException"))
            throw AuthException(
                QString::fromLatin1(AuthException::kSessionExpired), failure.message(), failure.statusCode());
        throw;
    }
    if (generation != m_sessionGeneration)
        co_return std::nullopt;
    // The old refresh token goes along because the answer usually brings none, and a session
    // without one would be refused.
    CognitoUserPoolTokens fresh = authenticationResultTokens(answer, tokens.refreshToken);
    m_tokens = fresh;
    const bool kept = co_await m_store->save(fresh);
    if (!kept)
        qWarning() << "[CognitoAuth] the secure store refused the refreshed session";
    qDebug() << "[CognitoAuth] session refreshed";
    co_return fresh;
}

// An empty session means that nobody is signed in. A failed refresh instead gives true with the
// failure and no tokens, and leaves the stored session alone, so a network error does not sign the
// user out.
QCoro::Task<AuthSession> CognitoAuthClient::fetchAuthSession(bool forceRefresh)
{
    const std::optional<CognitoUserPoolTokens> tokens = co_await currentTokens();
    if (!tokens)
        co_return AuthSession {};
    if (!forceRefresh && !needsRefresh(*tokens))
        co_return AuthSession { true, *tokens, std::nullopt };
    try {
        const std::optional<CognitoUserPoolTokens> fresh = co_await refreshTokens(*tokens);
        if (fresh)
            co_return AuthSession { true, *fresh, std::nullopt };
    } catch (const AuthException& failure) {
        // What happened, in the client's words: its kinds and messages carry no token.
        const QString status
            = failure.statusCode() ? QStringLiteral(" (status %1)").arg(failure.statusCode()) : QString();
        qDebug().noquote() << QStringLiteral("[CognitoAuth] session refresh failed: ") + failure.kind()
                + QStringLiteral(": ") + failure.message() + status;
        co_return AuthSession { true, std::nullopt, failure };
    }
    // A sign-out or another sign-in ended during the refresh: answer with the session as it is now.
    co_return m_tokens ? AuthSession { true, *m_tokens, std::nullopt } : AuthSession {};
}

QCoro::Task<QString> CognitoAuthClient::accessToken()
{
    const AuthSession session = co_await fetchAuthSession(false);
    co_return session.requireUserPoolTokens().accessToken;
}

// The pool can report an unconfirmed user or a required reset at either of verifyPassword()'s two
// requests, so the failures are turned into steps out here, around both.
QCoro::Task<SignInResult> CognitoAuthClient::signIn(QString username, QString password)
{
    const CognitoAuthConfig config = requireConfig();
    co_await requireSignedOut();
    try {
        const SignInResult result = co_await verifyPassword(config, username, password);
        co_return result;
    } catch (const AuthException& failure) {
        if (const auto step = nextStepOf(failure))
            co_return *step;
        throw;
    }
}

// Two requests make up the exchange. The first sends the public value A and brings back the pool's
// B, the salt and a secret block; the second sends a signature made with a key derived from these
// and the password. The password itself never goes into a request.
QCoro::Task<SignInResult> CognitoAuthClient::verifyPassword(
    CognitoAuthConfig config, QString username, QString password)
{
    // One object has to serve both requests: the key can be derived only with the secret value
    // behind the A that was sent.
    const CognitoSrp srp;
    const Json body = {
        { "AuthFlow", "USER_SRP_AUTH" },
        { "ClientId", utf8(config.appClientId) },
        { "AuthParameters", { { "USERNAME", utf8(username) }, { "SRP_A", utf8(srp.srpA()) } } },
    };
    const QString initiate = QStringLiteral("InitiateAuth");
    const Json challenge = co_await callUserPool(initiate, body);
    const QString challengeName = text(challenge, "ChallengeName");
    // The pool may ask for something else first, and then the caller gets that step.
    if (challengeName != QLatin1String("PASSWORD_VERIFIER"))
        co_return nextStepOf(challengeName);

    const Json parameters = challenge.value("ChallengeParameters", Json::object());
    const QString userIdForSrp = text(parameters, "USER_ID_FOR_SRP");
    const QString secretBlock = text(parameters, "SECRET_BLOCK");
    if (userIdForSrp.isEmpty() || secretBlock.isEmpty())
        throw unexpectedAnswer();
    // From here on the pool's own id for the user replaces the name that was typed, which may be
    // an alias such as an e-mail address. The key, the signature and the answer must all use the
    // same one.
    const QByteArray key = srp.passwordAuthenticationKey(
        config.poolName, userIdForSrp, password, text(parameters, "SRP_B"), text(parameters, "SALT"));
    // Kept in a variable because the same text is both signed and sent. A second reading of the
    // clock could differ and make the signature wrong.
    const QString timestamp = CognitoSrpGroup::timestamp(Clock::instance().now());
    // The signature covers the decoded bytes of the secret block, while the answer returns the
    // block as the text it came in.
    const QByteArray signature = CognitoSrpGroup::claimSignature(
        key, config.poolName, userIdForSrp, QByteArray::fromBase64(secretBlock.toLatin1()), timestamp);

    Json claim = {
        { "ChallengeName", "PASSWORD_VERIFIER" },
        { "ClientId", utf8(config.appClientId) },
        { "ChallengeResponses",
            { { "USERNAME", utf8(userIdForSrp) }, { "PASSWORD_CLAIM_SECRET_BLOCK", utf8(secretBlock) },
                { "TIMESTAMP", utf8(timestamp) }, { "PASSWORD_CLAIM_SIGNATURE", signature.toStdString() } } },
    };
    // Ties the answer to the first request when the pool gave a session, and is left out
    // otherwise.
    if (const QString session = text(challenge, "Session"); !session.isEmpty())
        claim["Session"] = utf8(session);
    const QString respond = QStringLiteral("RespondToAuthChallenge");
    const Json answer = co_await callUserPool(respond, claim);
    // The password was accepted but the pool wants more, such as a code. No tokens exist yet, so
    // the client stays signed out.
    if (!answer.contains("AuthenticationResult"))
        co_return nextStepOf(text(answer, "ChallengeName"));
    CognitoUserPoolTokens tokens = authenticationResultTokens(answer);
    co_await adoptTokens(std::move(tokens));
    qDebug() << "[CognitoAuth] signed in with e-mail and password";
    co_return SignInResult { true, AuthSignInStep::done, {} };
}

// Opens the pool's page in the browser, waits for it to redirect to a local port, and exchanges
// the code that arrives there for tokens. The wait also ends on a cancel or a timeout, and those
// come out as exceptions of their own kinds.
QCoro::Task<SignInResult> CognitoAuthClient::signInWithWebUI(AuthProvider provider)
{
    const CognitoAuthConfig config = requireConfig();
    co_await requireSignedOut();
    // Tested after the co_await above, because another call could have started meanwhile. There is
    // no further co_await before m_hostedSignIn is set, so two sign-ins cannot both get through.
    if (m_hostedSignIn)
        throw error(AuthException::kInvalidState, QStringLiteral("A sign-in in the browser is already running."));
    const QUrl redirect = config.signInRedirectUri;
    if (!isLoopbackRedirect(redirect))
        throw error(AuthException::kConfiguration,
            QStringLiteral("The sign-in redirect of this desktop must be a loopback address with a port."));

    // PKCE (S256) binds the code to this sign-in; the state binds the browser's answer to it.
    const QString state = randomUrlSafe(32);
    // The verifier stays in this process until the code is exchanged. Only its hash passes through
    // the browser, so an intercepted code is of no use without it.
    const QString codeVerifier = randomUrlSafe(32);
    const QString codeChallenge
        = QString::fromLatin1(QCryptographicHash::hash(codeVerifier.toLatin1(), QCryptographicHash::Sha256)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));

    auto* listener = new OAuthLoopbackListener(redirect.path(), state, this);
    const QPointer<OAuthLoopbackListener> alive(listener);
    // Runs on each way out, exceptions included. deleteLater() is needed because this coroutine
    // can be resumed from the listener's own signal, and deleting it there would pull it away
    // beneath its caller.
    const auto release = qScopeGuard([this, alive] {
        if (m_hostedSignIn == alive)
            m_hostedSignIn = nullptr;
        if (alive)
            alive->deleteLater();
    });
    // Listening starts before the browser opens, so the redirect cannot arrive at a closed port.
    if (!listener->listen(static_cast<quint16>(redirect.port())))
        throw error(AuthException::kInvalidState,
            QStringLiteral("The sign-in answer cannot be received on port %1: %2")
                .arg(redirect.port())
                .arg(listener->errorString()));
    // Set only once the port is open. From here on cancelSignInWithWebUI() can reach this sign-in.
    m_hostedSignIn = listener;
    // A user who just closes the browser tab sends no answer, so without this limit the wait could
    // last until someone cancels.
    Clock::instance().schedule(
        kHostedSignInTimeoutMs, listener, [listener] { listener->abandon(OAuthLoopbackListener::Outcome::timedOut); });

    QUrl authorize = hostedPage(config, QStringLiteral("/oauth2/authorize"));
    const QByteArray query = formEncoded({
        { QStringLiteral("response_type"), QStringLiteral("code") },
        { QStringLiteral("client_id"), config.appClientId },
        { QStringLiteral("redirect_uri"), redirect.toString() },
        { QStringLiteral("scope"), config.scopes.join(QLatin1Char(' ')) },
        { QStringLiteral("state"), state },
        { QStringLiteral("code_challenge"), codeChallenge },
        { QStringLiteral("code_challenge_method"), QStringLiteral("S256") },
        { QStringLiteral("identity_provider"),
            provider == AuthProvider::google ? QStringLiteral("Google") : QStringLiteral("SignInWithApple") },
    });
    // The query is already percent-encoded, and strict mode takes it as it stands.
    authorize.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    UrlLauncher& launcher = PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("launch"));
    const bool opened = co_await launcher.launch(authorize);
    if (!opened)
        throw error(AuthException::kHostedUi, QStringLiteral("The browser could not be opened for the sign-in."));
    qDebug() << "[CognitoAuth] waiting for the hosted sign-in in the browser";

    // The answer, a cancel or the timeout may have come while the browser was being opened. The
    // signal has then already passed, and waiting for it would never end.
    if (listener->outcome() == OAuthLoopbackListener::Outcome::waiting)
        co_await qCoro(listener, &OAuthLoopbackListener::finished);
    switch (listener->outcome()) {
    case OAuthLoopbackListener::Outcome::cancelled:
        throw error(AuthException::kUserCancelled, QStringLiteral("The sign-in was cancelled."));
    case OAuthLoopbackListener::Outcome::timedOut:
        throw error(AuthException::kTimeout, QStringLiteral("The sign-in page did not answer in time."));
    case OAuthLoopbackListener::Outcome::error:
        throw error(AuthException::kHostedUi,
            listener->errorDescription().isEmpty()
                ? listener->error()
                : listener->error() + QStringLiteral(": ") + listener->errorDescription());
    case OAuthLoopbackListener::Outcome::waiting:
    case OAuthLoopbackListener::Outcome::code:
        break;
    }
    co_return co_await finishHostedSignIn(config, listener->code(), codeVerifier);
}

// The redirect address has to be the one sent to the authorize page, or the token endpoint refuses
// the code. The verifier proves that the code was asked for here.
QCoro::Task<SignInResult> CognitoAuthClient::finishHostedSignIn(
    CognitoAuthConfig config, QString code, QString codeVerifier)
{
    QByteArray form = formEncoded({
        { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
        { QStringLiteral("client_id"), config.appClientId },
        { QStringLiteral("code"), code },
        { QStringLiteral("redirect_uri"), config.signInRedirectUri.toString() },
        { QStringLiteral("code_verifier"), codeVerifier },
    });
    const QUrl tokenEndpoint = hostedPage(config, QStringLiteral("/oauth2/token"));
    const Json answer = co_await m_api->requestTokens(tokenEndpoint, std::move(form));
    // A sign-in that finished meanwhile keeps its session; this one is dropped.
    co_await requireSignedOut();
    CognitoUserPoolTokens tokens = tokensOf(answer, "id_token", "access_token", "refresh_token", "expires_in");
    co_await adoptTokens(std::move(tokens));
    qDebug() << "[CognitoAuth] signed in through the hosted pages";
    co_return SignInResult { true, AuthSignInStep::done, {} };
}

// Does nothing when no browser sign-in is waiting. Otherwise the waiting signInWithWebUI() ends
// with kUserCancelled.
void CognitoAuthClient::cancelSignInWithWebUI()
{
    if (m_hostedSignIn)
        m_hostedSignIn->abandon(OAuthLoopbackListener::Outcome::cancelled);
}

QCoro::Task<SignUpResult> CognitoAuthClient::signUp(
    QString username, QString password, QList<AuthUserAttribute> userAttributes)
{
    // Made as an array from the start, so that no attributes are sent as [] and not as null.
    Json attributes = Json::array();
    for (const AuthUserAttribute& attribute : userAttributes)
        attributes.push_back(Json { { "Name", utf8(attribute.key) }, { "Value", utf8(attribute.value) } });
    const Json body = {
        { "ClientId", utf8(requireConfig().appClientId) },
        { "Username", utf8(username) },
        { "Password", utf8(password) },
        { "UserAttributes", attributes },
    };
    const QString operation = QStringLiteral("SignUp");
    const Json answer = co_await callUserPool(operation, body);
    SignUpResult result;
    // An answer that leaves the flag out counts as unconfirmed, so the user is asked for the code.
    // Even a complete sign-up brings no tokens; signing in is a separate step.
    result.isSignUpComplete = answer.value("UserConfirmed", false);
    result.nextStep = result.isSignUpComplete ? AuthSignUpStep::done : AuthSignUpStep::confirmSignUp;
    result.userId = text(answer, "UserSub");
    // Left unset when the pool sent no code, which is different from details with empty fields.
    if (answer.contains("CodeDeliveryDetails"))
        result.codeDeliveryDetails = deliveryDetailsOf(answer);
    co_return result;
}

// The answer's content does not matter: a refused code throws, so getting past the request means
// success.
QCoro::Task<SignUpResult> CognitoAuthClient::confirmSignUp(QString username, QString confirmationCode)
{
    const Json body = {
        { "ClientId", utf8(requireConfig().appClientId) },
        { "Username", utf8(username) },
        { "ConfirmationCode", utf8(confirmationCode) },
    };
    const QString operation = QStringLiteral("ConfirmSignUp");
    co_await callUserPool(operation, body);
    co_return SignUpResult { true, AuthSignUpStep::done, {}, std::nullopt };
}

QCoro::Task<AuthCodeDeliveryDetails> CognitoAuthClient::resendSignUpCode(QString username)
{
    const Json body = { { "ClientId", utf8(requireConfig().appClientId) }, { "Username", utf8(username) } };
    const QString operation = QStringLiteral("ResendConfirmationCode");
    const Json answer = co_await callUserPool(operation, body);
    co_return deliveryDetailsOf(answer);
}

// The result says false because this call only has the code sent. The password changes in
// confirmResetPassword().
QCoro::Task<ResetPasswordResult> CognitoAuthClient::resetPassword(QString username)
{
    const Json body = { { "ClientId", utf8(requireConfig().appClientId) }, { "Username", utf8(username) } };
    const QString operation = QStringLiteral("ForgotPassword");
    const Json answer = co_await callUserPool(operation, body);
    co_return ResetPasswordResult { false, deliveryDetailsOf(answer) };
}

// Neither needs nor changes a session; the user signs in with the new password afterwards.
QCoro::Task<> CognitoAuthClient::confirmResetPassword(QString username, QString newPassword, QString confirmationCode)
{
    const Json body = {
        { "ClientId", utf8(requireConfig().appClientId) },
        { "Username", utf8(username) },
        { "ConfirmationCode", utf8(confirmationCode) },
        { "Password", utf8(newPassword) },
    };
    const QString operation = QStringLiteral("ConfirmForgotPassword");
    co_await callUserPool(operation, body);
}

// Read from the ID token alone, without a request to the pool and without a refresh, so it also
// works offline and with an expired token. A token without a "sub" is refused, while a missing
// user name is replaced by that id.
QCoro::Task<AuthUser> CognitoAuthClient::getCurrentUser()
{
    const std::optional<CognitoUserPoolTokens> tokens = co_await currentTokens();
    if (!tokens)
        throw error(AuthException::kSignedOut, QStringLiteral("No user is signed in."));
    const Json claims = claimsOf(tokens->idToken);
    AuthUser user { text(claims, "sub"), text(claims, "cognito:username") };
    if (user.userId.isEmpty())
        throw unexpectedAnswer();
    if (user.username.isEmpty())
        user.username = user.userId;
    co_return user;
}

// Goes through accessToken(), so a token close to expiry is renewed before it is used.
QCoro::Task<QList<AuthUserAttribute>> CognitoAuthClient::fetchUserAttributes()
{
    const QString token = co_await accessToken();
    const Json body = { { "AccessToken", utf8(token) } };
    const QString operation = QStringLiteral("GetUser");
    const Json answer = co_await callUserPool(operation, body);
    QList<AuthUserAttribute> attributes;
    // A missing list gives no attributes, and entries that are not objects are skipped.
    for (const Json& attribute : answer.value("UserAttributes", Json::array())) {
        if (attribute.is_object())
            attributes.append({ text(attribute, "Name"), text(attribute, "Value") });
    }
    co_return attributes;
}

// Ends the local session first and tells the pool second, so being offline cannot keep a user
// signed in. Standard exceptions are logged and not passed on.
QCoro::Task<> CognitoAuthClient::signOut()
{
    try {
        // Read before forgetTokens(), because the refresh token is still needed for the
        // revocation.
        const std::optional<CognitoUserPoolTokens> tokens = co_await currentTokens();
        co_await forgetTokens();
        qDebug() << "[CognitoAuth] signed out";
        if (!tokens)
            co_return;
        // The local session is gone already; revoking the refresh token only shortens what a
        // copied token could still do, so a failure here is logged and nothing more.
        const Json body
            = { { "Token", utf8(tokens->refreshToken) }, { "ClientId", utf8(requireConfig().appClientId) } };
        const QString operation = QStringLiteral("RevokeToken");
        co_await callUserPool(operation, body);
    } catch (const std::exception& failure) {
        qDebug() << "[CognitoAuth] sign-out incomplete:" << failure.what();
    }
}

// The reverse order of signOut(): the local session goes only after the pool has deleted the user.
// If that request fails, the exception passes on and the user stays signed in and can try again.
QCoro::Task<> CognitoAuthClient::deleteUser()
{
    const QString token = co_await accessToken();
    const Json body = { { "AccessToken", utf8(token) } };
    const QString operation = QStringLiteral("DeleteUser");
    co_await callUserPool(operation, body);
    co_await forgetTokens();
    qDebug() << "[CognitoAuth] user deleted";
}
