#pragma once

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "host/plugins/lazy_meeting_page_plugin.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/process_state.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/video_room_area.h"


// The fake backend signed in as its demo user, with a one-to-one room whose partner the meeting
// stand-in plays (Maya, who keeps talking); pages come from the real meeting helper, as in the
// program, on a machine without camera or microphone. Timers of the app run on the virtual clock,
// the page's own in real time.
struct HelperRig {
    ApiTestFixture f;
    FakeBackend backend;
    QString token;
    QString userId;
    QString roomId;

    HelperRig()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        token = pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        userId = pool.validateIdToken(token)->userId;
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(userId);
        roomId = rooms().openRoom(QStringLiteral("ONE_ON_ONE"), QString(), userId, false, 2);
        rooms().setStandInPartner(roomId, userId, QStringLiteral("Maya"), QStringLiteral("commits"));
        PluginRegistry::instance().registerPlugin(
            std::make_unique<LazyMeetingPagePlugin>(QStringList { QStringLiteral("/nonexistent/talvio-web-engine.so") },
                QStringList { QStringLiteral(TALVIO_MEETING_HELPER) }));
    }

    ~HelperRig() { PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingPagePlugin::kChannel)); }

    VideoRoomArea& rooms() { return backend.area<VideoRoomArea>(); }
    int roomLeaves() { return int(backend.server().requestsTo(QStringLiteral("/video/room/leave"), "POST").size()); }
};
