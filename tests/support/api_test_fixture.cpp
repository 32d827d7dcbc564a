#include "tests/support/api_test_fixture.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"

#include "app/api/api_base_service.h"
#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"
#include "app/utils/preferences.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

ApiTestFixture::ApiTestFixture()
{
    auto connectivityPlugin = std::make_unique<FakeConnectivity>();
    auto authPlugin = std::make_unique<FakeAuthClient>();
    connectivity = connectivityPlugin.get();
    auth = authPlugin.get();
    PluginRegistry::instance().registerPlugin(std::move(connectivityPlugin));
    PluginRegistry::instance().registerPlugin(std::move(authPlugin));
    // The session store outlives each test's secure store: forget the token it loaded before.
    TaskTest::waitForTask(UserSession::instance().loadStoredToken());
    server.listen();
    EnvConfig::setApiBaseUrlOverride(server.baseUrl().toString());
    AppNotices::instance().endAuthRedirect();
    ApiBaseService::deviceId.reset();
}

ApiTestFixture::~ApiTestFixture()
{
    // An answer read after the test would reach its code in the next test, against that test's
    // server and clock: the answers on their way are read while this test's are still here.
    if (!ServerTime::settle())
        qWarning("ApiTestFixture: an answer of the local server was still on its way after the test");
    EnvConfig::setApiBaseUrlOverride(QString());
    AppNotices::instance().endAuthRedirect();
    ApiBaseService::deviceId.reset();
}

void ApiTestFixture::pointAtClosedPort()
{
    EnvConfig::setApiBaseUrlOverride(FakeHttpServer::closedBaseUrl().toString());
}
