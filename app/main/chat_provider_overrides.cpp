#include "app/main/chat_provider_overrides.h"

#include "app/config/env_config.h"
#include "app/main/auth_bridge.h"
#include "packages/chat/data/datasources/chat_remote_data_source_impl.h"
#include "packages/chat/data/datasources/session_remote_data_source_impl.h"

ChatProviderOverrides getChatProviderOverrides()
{
    ChatProviderOverrides overrides;
    overrides.chatRemoteDataSource
        = [] { return std::make_shared<ChatRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), &AuthBridge::getAuthToken); };
    overrides.sessionRemoteDataSource = [] {
        return std::make_shared<SessionRemoteDataSourceImpl>(EnvConfig::apiBaseUrl(), &AuthBridge::getAuthToken);
    };
    overrides.userId = [] { return AuthBridge::userId().value_or(QString()); };
    return overrides;
}
