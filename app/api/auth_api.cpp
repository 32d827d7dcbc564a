/*
 * Reads the token and the sign-in state from the shared UserSession, and signs out through both
 * the client plugin and that session. Errors are sorted by status code and kind: refreshToken()
 * rewrites those that isRefusal() accepts and lets the others through, while keepsSession() joins
 * the two tests for errors that say nothing against the session. The sign-out steps and the
 * signed-in check log their failures instead of raising them.
 */
#include "app/api/auth_api.h"

#include "app/core/session/user_session.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

namespace {

AuthClientPlugin& authApiClient(const char* method)
{
    return PluginRegistry::instance().require<AuthClientPlugin>(QString::fromLatin1(method));
}

} // namespace

QCoro::Task<QString> AuthApi::refreshToken()
{
    QString token;
    try {
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        // Caught just below: kSignedOut counts as a refusal, so callers see kUnauthorizedKind with
        // "Failed to refresh token: Session expired".
        if (!session.isSignedIn)
            throw AuthException(QString::fromLatin1(AuthException::kSignedOut), QStringLiteral("Session expired"));
        token = session.requireUserPoolTokens().idToken;
    } catch (const AuthException& e) {
        // Only a refusal is an unauthorized session: no network, throttling or a failing sign-in
        // service say nothing about it.
        if (!isRefusal(e))
            throw;
        throw AuthException(
            QString::fromLatin1(kUnauthorizedKind), QStringLiteral("Failed to refresh token: ") + e.message());
    }
    // A named argument: GCC 12 mishandles a converted temporary inside co_await.
    const std::optional<QString> toStore = token;
    // Outside the try block, so a failure to store the token is not taken for a refused session.
    co_await UserSession::instance().saveToken(toStore);
    co_return token;
}

bool AuthApi::isUnreachable(const AuthException& error)
{
    // A status other than 0 means an answer did arrive, so the error's kind alone is not enough.
    return error.statusCode() == 0 && (error.is(AuthException::kNetwork) || error.is(AuthException::kTimeout));
}

bool AuthApi::isThrottledOrFailing(const AuthException& error)
{
    const int status = error.statusCode();
    // A 503 matches by status alone; an error with status 400 matches only when it is one of the
    // two named kinds.
    return status == 429 || status >= 500 || error.is("TooManyRequestsException") || error.is("InternalErrorException");
}

bool AuthApi::isRefusal(const AuthException& error)
{
    return error.is(AuthException::kSessionExpired) || error.is(AuthException::kSignedOut)
        || error.is("NotAuthorizedException") || error.is("UserNotFoundException") || error.is(kUnauthorizedKind);
}

bool AuthApi::keepsSession(const AuthException& error)
{
    return isUnreachable(error) || isThrottledOrFailing(error);
}

QCoro::Task<> AuthApi::endIdentitySession()
{
    try {
        // The lookup stands inside the try block too, so a failure to get the plugin is logged
        // like a failed sign-out.
        AuthClientPlugin& client = authApiClient("signOut");
        co_await client.signOut();
    } catch (...) {
        qDebug().noquote() << "[AuthApi] Sign-out failed: " + exceptionText(std::current_exception());
    }
}

QCoro::Task<> AuthApi::logout()
{
    co_await endIdentitySession();
    try {
        co_await UserSession::instance().signOut();
    } catch (...) {
        qDebug().noquote() << "[AuthApi] Clearing the session failed: " + exceptionText(std::current_exception());
    }
}

QCoro::Task<bool> AuthApi::isLoggedIn()
{
    bool signedIn = false;
    try {
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        signedIn = session.isSignedIn;
    } catch (...) {
        qDebug().noquote() << "[AuthApi] Session check failed: " + exceptionText(std::current_exception());
    }
    co_return signedIn;
}
