#pragma once

#include "app/config/env_config.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "host/plugins/cognito_auth_client.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fault_area.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The app against the fake backend as a signed-in user has it: the real authentication client
// signed in to the backend's own user pool (so the backend itself refreshes tokens, or refuses
// to), the session stored, and the root navigator up with the app's notices routed to it. Time
// is the virtual clock's; the backend's faults end on it too.
class FaultRig {
public:
    FaultRig()
    {
        backend = std::make_unique<FakeBackend>();
        if (!backend->listen())
            throw std::runtime_error("the fake backend did not start");
        port = backend->server().port();
        EnvConfig::setApiBaseUrlOverride(backend->baseUrl().toString());
        client = new CognitoAuthClient;
        // The hosted sign-in pages are not used here: any loopback port will do.
        client->configure(backend->area<CognitoArea>().clientConfiguration(53682));
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
        TaskTest::waitForTask(client->signIn(
            QString::fromLatin1(CognitoArea::kDemoEmail), QString::fromLatin1(CognitoArea::kDemoPassword)));
        token = TaskTest::waitForTask(UserSession::instance().token()).value_or(QString());
        myId = TaskTest::waitForTask(UserSession::instance().userId()).value_or(QString());
        root = std::make_unique<RootNavigator>();
        root->navigator.resize(420, 860);
        root->navigator.show();
        sessionLost = std::make_unique<QSignalSpy>(&AppNotices::instance(), &AppNotices::sessionLost);
    }
    ~FaultRig()
    {
        root.reset();
        ChimeMessagingService::instance().disconnect();
        EnvConfig::setApiBaseUrlOverride({});
    }

    FaultArea& faults() { return backend->area<FaultArea>(); }
    template <class T> T& area() { return backend->area<T>(); }

    // A new backend on the same port that knows none of the sessions, as after a restart.
    void restartBackend()
    {
        backend.reset();
        backend = std::make_unique<FakeBackend>();
        if (!backend->listen(port))
            throw std::runtime_error("the restarted backend did not get its port back");
    }

    // Moves the clock, standing still while an answer of the backend is on its way, until settled
    // holds; false when maxMs passed first. Windows are drawn once per stepMs.
    bool settle(const std::function<bool()>& settled, qint64 maxMs = 150'000, qint64 stepMs = 100)
    {
        return ServerTime::runUntil(f.clock, settled, maxMs, stepMs);
    }

    ApiTestFixture f;
    std::unique_ptr<FakeBackend> backend;
    quint16 port = 0;
    CognitoAuthClient* client = nullptr;
    std::unique_ptr<RootNavigator> root;
    std::unique_ptr<QSignalSpy> sessionLost;
    QString token;
    QString myId;
};
