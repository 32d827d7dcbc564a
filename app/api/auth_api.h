#pragma once

#include "app/platform/auth_exception.h"

#include <QString>

#include <QCoro/QCoroTask>

// The session operations of the Cognito client that the request clients need: the current ID
// token, sign-out and the signed-in check. No state; make one wherever it is needed.
class AuthApi {
public:
    // The kind of the AuthException raised when the session cannot give a token.
    static constexpr auto kUnauthorizedKind = "UnauthorizedException";

    // The current session's ID token, stored as the session token. Raises an AuthException of
    // kind kUnauthorizedKind, "Failed to refresh token: " followed by the client's message, when
    // no one is signed in ("Session expired") or the sign-in service refuses the session
    // (isRefusal()). Any other error of the client (no network, throttling, a failing service)
    // passes unchanged, so that it is never taken for a refusal; other failures pass unchanged too.
    static QCoro::Task<QString> refreshToken();
    // Whether the client's error says the sign-in service gave no answer (no network, no answer
    // in time) rather than that it refused.
    static bool isUnreachable(const AuthException& error);
    // Whether the sign-in service answered that it is throttling (429, its TooManyRequestsException)
    // or failing (5xx, its InternalErrorException): its answer says nothing of the session.
    static bool isThrottledOrFailing(const AuthException& error);
    // Whether it says the sign-in service refused the session (expired, revoked, signed out, the
    // user gone; refreshToken()'s kUnauthorizedKind).
    static bool isRefusal(const AuthException& error);
    // Whether the session outlives the error: the sign-in service gave no answer, or answered that
    // it is throttling or failing (isUnreachable(), isThrottledOrFailing()), so the session is
    // checked again later. Every other error (a refusal, an answer that cannot be read, a 400, any
    // other error of the pool) ends it: the user must sign in again.
    static bool keepsSession(const AuthException& error);
    // Signs out of the client, then wipes the session store, even when signing out failed.
    // Never raises.
    static QCoro::Task<> logout();
    // Signs out of the client only; a failure is logged. Never raises.
    static QCoro::Task<> endIdentitySession();
    // Whether the client reports a signed-in session; false when it cannot tell.
    static QCoro::Task<bool> isLoggedIn();
};
