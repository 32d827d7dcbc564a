#include "app/api/memory/memory_auth.h"

#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/app_exception.h"
#include "app/utils/preferences.h"

QCoro::Task<MemoryAuth> MemoryAuth::current()
{
    AuthClientPlugin& client = PluginRegistry::instance().require<AuthClientPlugin>(QStringLiteral("fetchAuthSession"));
    const AuthSession session = co_await client.fetchAuthSession(false);
    MemoryAuth auth;
    if (session.userPoolTokens || session.userPoolTokensError)
        auth.idToken = session.requireUserPoolTokens().idToken;
    if (auth.idToken.isEmpty())
        throw AppException(QStringLiteral("User not authenticated"));
    const std::optional<QString> userId = co_await Preferences::instance().getUserId();
    if (!userId)
        throw AppException(QStringLiteral("User ID not found"));
    auth.userId = *userId;
    co_return auth;
}
