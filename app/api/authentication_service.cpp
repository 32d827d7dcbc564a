#include "app/api/authentication_service.h"

#include "app/api/session_refresh.h"
#include "app/core/session/user_session.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"

bool AuthenticationService::isTokenExpired(const std::optional<QString>& token)
{
    if (isDevelopmentMockToken(token))
        return false;
    return !token || JwtDecoder::isExpired(*token);
}

QCoro::Task<QString> AuthenticationService::createNewToken()
{
    try {
        UserSession& userSession = UserSession::instance();
        const std::optional<QString> current = co_await userSession.token();
        if (isDevelopmentMockToken(current)) {
            const QString mock = *current;
            co_return mock;
        }
        const AuthSession session = co_await userSession.fetchSession(true);
        if (!session.isSignedIn) {
            qDebug() << "[AuthenticationService] Not signed in; no token to refresh";
            co_return QString();
        }
        const QString idToken = session.requireUserPoolTokens().idToken;
        co_return idToken;
    } catch (...) {
        qDebug().noquote() << "[AuthenticationService] Token refresh failed: "
                + exceptionText(std::current_exception());
    }
    co_return QString();
}

QCoro::Task<QString> AuthenticationService::validateAndRefreshToken(std::optional<QString> token)
{
    bool sessionOver = true;
    try {
        if (!isTokenExpired(token)) {
            const QString valid = token.value_or(QString());
            co_return valid;
        }
        const QString expired = token.value_or(QString());
        // Only the held session's user has an expired token renewed: one of an account signed
        // out since goes as it is (to be refused), and the session held now is left alone.
        if (SessionRefresh::isOfAnotherAccount(expired)) {
            qDebug() << "[AuthenticationService] An expired token of another account is not renewed";
            co_return expired;
        }
        const SessionRefresh::Result refreshed = co_await SessionRefresh::refresh();
        // Another account signed in while the refresh ran, or the refresh brought its token.
        if (SessionRefresh::isOfAnotherAccount(expired, refreshed.token)) {
            qDebug() << "[AuthenticationService] The session changed account; the expired token is not renewed";
            co_return expired;
        }
        if (refreshed.outcome == SessionRefresh::Outcome::renewed && !refreshed.token.isEmpty()) {
            // A named argument: GCC 12 mishandles a converted temporary inside co_await.
            const std::optional<QString> toStore = refreshed.token;
            co_await UserSession::instance().saveToken(toStore);
            co_return refreshed.token;
        }
        // No network is no refusal: the session stays, and the request fails as it will offline.
        if (refreshed.outcome == SessionRefresh::Outcome::unreachable) {
            if (token) {
                const QString kept = *token;
                co_return kept;
            }
            sessionOver = false;
        }
    } catch (...) {
        qDebug().noquote() << "[AuthenticationService] Token validation failed: "
                + exceptionText(std::current_exception());
    }
    // Started, not awaited: the caller fails at once while the navigation happens. A session that
    // is over is signed out first, so that the sign-in screen does not take it up again; the
    // development session never is.
    if (sessionOver && !isDevelopmentMockToken(UserSession::instance().heldToken()))
        SessionRefresh::sessionLost();
    else
        handleAuthError();
    co_return QString();
}
