#pragma once

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/platform/network_video_player_plugin.h"
#include "bench/event_loop_turns.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <cstdio>

// What the benchmarks that play the reels share: the demo user signed in to the in-process fake
// backend, and the reels page opened on it.
namespace ReelsBench {

inline void signInDemo(FakeBackend& backend)
{
    EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
    const QString token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
    TaskTest::waitForTask(UserSession::instance().saveToken(token));
    UserSession::instance().saveUserId(backend.area<CognitoArea>().validateIdToken(token)->userId);
}

// The players around the current clip have loaded (the current one has a player).
inline bool preparedAround(const ReelsFeedController& feed)
{
    for (int i = feed.currentIndex() - 1; i <= feed.currentIndex() + 1; ++i) {
        if (feed.player(i) && !feed.player(i)->isInitialized())
            return false;
    }
    return feed.player(feed.currentIndex()) != nullptr;
}

// A shown reels page whose first clip has loaded; null, with the reason on stderr, when it did not.
inline ReelsFeedScreen* openReelsFeed()
{
    auto* screen = new ReelsFeedScreen(true);
    screen->resize(420, 860);
    screen->show();
    ReelsFeedController& feed = *screen->controller();
    const char* failure = nullptr;
    if (!EventLoopTurns::waitUntil([&] { return !feed.clips().isEmpty() && preparedAround(feed); }))
        failure = "the first clip did not load";
    else if (feed.isFailed(0))
        failure = "the media backend cannot play the test clip";
    if (!failure)
        return screen;
    std::fprintf(stderr, "%s\n", failure);
    delete screen;
    return nullptr;
}

} // namespace ReelsBench
