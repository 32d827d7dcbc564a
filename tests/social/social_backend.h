#pragma once

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

// The fake backend with the demo user signed in (token and id in the session) and the app's
// root navigator up, for the conversation and contact screens.
class SocialBackend {
public:
    SocialBackend()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        myId = backend.area<CognitoArea>().validateIdToken(token)->userId;
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(myId);
    }
    ~SocialBackend()
    {
        ChimeMessagingService::instance().disconnect();
        EnvConfig::setApiBaseUrlOverride({});
    }

    // The requests made so far whose method is method and whose path contains pathPart.
    QList<RecordedRequest> requests(const QByteArray& method, const QString& pathPart)
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& r : backend.server().requests()) {
            if (r.method == method && r.path.contains(pathPart))
                found << r;
        }
        return found;
    }

    ApiTestFixture f;
    FakeBackend backend;
    RootNavigator root;
    QString token;
    QString myId;
};
