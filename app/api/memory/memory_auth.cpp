#include "app/api/memory/memory_auth.h"

#include "app/core/session/user_session.h"
#include "app/utils/app_exception.h"

QCoro::Task<MemoryAuth> MemoryAuth::current()
{
    const AuthSession session = co_await UserSession::instance().fetchSession(false);
    MemoryAuth auth;
    if (session.userPoolTokens || session.userPoolTokensError)
        auth.idToken = session.requireUserPoolTokens().idToken;
    if (auth.idToken.isEmpty())
        throw AppException(QStringLiteral("User not authenticated"));
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!userId)
        throw AppException(QStringLiteral("User ID not found"));
    auth.userId = *userId;
    co_return auth;
}
