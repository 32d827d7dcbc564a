#pragma once

#include "app/api/http_client.h"

#include <QCoro/QCoroTask>

#include <optional>

// What the request clients do when the backend refuses a session token (401): one refresh of
// the session, shared by every request refused at the same time, and the request sent once more
// with the new token. A refresh that fails ends the session, and so does a renewed token that the
// backend refuses again (more refreshes would be refused alike, forever): the user is signed out
// and sent to the sign-in screen, once. Only a sign-in service out of reach (or throttling, or
// failing) leaves the session as it is: the request fails, and the next one tries again. A token
// of another account than the session's is neither renewed nor sent again.
class SessionRefresh {
public:
    enum class Outcome { renewed, refused, unreachable };
    struct Result {
        Outcome outcome = Outcome::unreachable;
        // The new ID token when renewed.
        QString token;
    };

    // A forced refresh of the session through the authentication client: unreachable when the
    // sign-in service gave no answer, or answered that it is throttling or failing
    // (AuthApi::keepsSession); refused for every other failure (no one signed in, a refusal, an
    // unreadable answer, any other error), which ends the session. Never raises.
    static QCoro::Task<Result> refresh();
    // A token to send in place of refusedToken: the one stored meanwhile by another refresh for
    // the same user, or a fresh one (stored). None when the session is over (then reported) or
    // could not be renewed now; none too for the development token, when no one is signed in and
    // when refusedToken is another user's (or names none). When the held session changes while
    // the refresh runs, the outcome is taken as for a token of another account: the held token
    // when it is the same user's, else none, and the held session is never ended for it.
    static QCoro::Task<std::optional<QString>> renew(QString refusedToken);
    // Sends request; a 401 answer to its bearer token is followed by renew() and, with a new
    // token, by one more sending whose answer stands. A 401 to that one too is refusedAgain().
    // A bearer token that was refused and renewed before goes as its renewal (renewalOf()), so a
    // client that keeps the token it read earlier makes one request, not two.
    static QCoro::Task<HttpResponse> send(HttpRequest request);
    // The session's token when token was refused and the session has renewed it since (once or
    // more) for the same user; none otherwise (never refused, signed out, or another session).
    static std::optional<QString> renewalOf(const QString& token);
    // The backend refused renewedToken, the token renew() gave: the session is over (once),
    // unless it is no longer the session's token (signed out, or renewed once more meanwhile).
    static void refusedAgain(const QString& renewedToken);
    // Whether the authentication client says the session is over: no one is signed in, or its
    // tokens failed for another reason than no answer, a throttling or a failing service
    // (AuthApi::keepsSession), as a renewal's failure is judged. Never raises.
    static QCoro::Task<bool> isSessionRefused();
    // The session is over: a sign-out of the authentication client and of the session store,
    // then the sign-in screen, once, whatever number of requests find it out.
    static void sessionLost();

    // Both tokens name the same user.
    static bool sameSubject(const QString& a, const QString& b);
    // Both tokens name a user, and not the same one: the only sign of another account, as a
    // token that names no user may be anyone's.
    static bool namesAnotherUser(const QString& a, const QString& b);
    // Whether an expired token must not be renewed, or must not take the renewal fresh (empty:
    // before renewing): the session holds, or fresh is, a token of another user than token's.
    static bool isOfAnotherAccount(const QString& token, const QString& fresh = {});

    // The token of "Authorization: Bearer <token>"; none without one.
    static std::optional<QString> bearerToken(const HttpHeaders& headers);

private:
    static QCoro::Task<> endSession();
};
