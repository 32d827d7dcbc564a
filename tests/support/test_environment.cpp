#include "tests/support/test_environment.h"

#include "app/main/app_notice_routing.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"

#include <QStandardPaths>

TestEnvironment::TestEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    PluginRegistry& registry = PluginRegistry::instance();
    registry.clear();
    auto preferences = std::make_unique<InMemoryKeyValueStore>();
    auto secure = std::make_unique<InMemorySecureStore>();
    auto authSecure = std::make_unique<InMemorySecureStore>(QString::fromLatin1(SecureStore::kAuthChannel));
    m_preferences = preferences.get();
    m_secureStore = secure.get();
    m_authSecureStore = authSecure.get();
    registry.registerPlugin(std::move(preferences));
    registry.registerPlugin(std::move(secure));
    registry.registerPlugin(std::move(authSecure));
    // Notices reach the snack bars (or the log, without a navigator) as in the app.
    routeAppNotices();
}

TestEnvironment::~TestEnvironment()
{
    PluginRegistry::instance().clear();
}
