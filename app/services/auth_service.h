#pragma once

#include "app/api/auth_api.h"
#include "app/services/chat_service_result.h"

#include <QCoro/QCoroTask>

// Refreshes the session token and reports the outcome as a result the caller tests, never as an
// error it must catch.
class AuthService {
public:
    // The app's one service, made on first use.
    static AuthService& instance();

    // The current session's ID token, already stored as the session token; or the error
    // "Session expired. Please login again." when the authentication client cannot give one (no
    // one signed in, a refusal, no network, any error of the client), and "Failed to refresh
    // session" for any other failure. Signs no one out.
    QCoro::Task<ChatServiceResult<QString>> refreshToken();

private:
    AuthService() = default;

    AuthApi m_authApi;
};
