#pragma once

#include "app/api/api_base_service.h"

// The session token's checks: expiry, a forced refresh through the Cognito client, and the
// validation every service on ApiBaseService runs before its request. Like its base it has no
// state; services hold one as a field.
class AuthenticationService : public ApiBaseService {
public:
    // The development session never expires; any other token is expired once the clock passes
    // its "exp", or when it cannot be read.
    static bool isTokenExpired(const std::optional<QString>& token);
    // A freshly refreshed ID token (not stored), the development token unchanged, or "" when the
    // session cannot be refreshed. Never raises.
    static QCoro::Task<QString> createNewToken();
    // token while it is valid, else a refreshed one (stored); the expired token as it is when the
    // sign-in service is out of reach, throttling or failing. "" when the session is over (any
    // other failure); the sign-out and the redirect to sign-in have then been started. Only a
    // token of the held session's user is renewed: another account's goes back as it is, and
    // the session held is neither renewed for it nor ended.
    static QCoro::Task<QString> validateAndRefreshToken(std::optional<QString> token);
};
