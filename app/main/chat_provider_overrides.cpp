#include "app/main/chat_provider_overrides.h"

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "packages/chat/data/datasources/chat_remote_data_source_impl.h"
#include "packages/chat/data/datasources/session_remote_data_source_impl.h"

namespace {

// The chat module reads the session synchronously: what the session holds now.
QString heldToken()
{
    return UserSession::instance().heldToken().value_or(QString());
}

} // namespace

ChatProviderOverrides getChatProviderOverrides()
{
    ChatProviderOverrides overrides;
    overrides.chatRemoteDataSource
        = [] { return std::make_shared<ChatRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), &heldToken); };
    overrides.sessionRemoteDataSource
        = [] { return std::make_shared<SessionRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), &heldToken); };
    overrides.userId = [] { return UserSession::instance().heldUserId().value_or(QString()); };
    return overrides;
}
