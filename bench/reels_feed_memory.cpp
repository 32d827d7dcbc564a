// What the reels feed costs, run by hand:
//   QT_QPA_PLATFORM=offscreen build/debug/bench/talvio-bench-reels-feed
// The reels page plays the in-process fake backend's clips through the desktop's own players
// (QMediaPlayer on GStreamer, each on a thread of its own), offscreen, as the demo user. It moves
// down one clip at a time with the arrow key's eased move, each time waiting until the players
// around the clip have loaded, to the clip where the next page is asked for; the feed then also
// prepares its first clip again, so five players are alive. Printed: the process's resident set
// before the page opens, with its first player, and with five players alive; the longest a page
// change keeps the main thread; and the longest the main thread went without turning its event
// loop (a 1 ms timer's late ticks) while players prepared, pages moved and the next page came in.
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/platform/plugin_registry.h"
#include "bench/reels_bench.h"
#include "host/media/qt_network_video_player.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

qint64 residentKb()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

void report(const char* moment, int players)
{
    std::printf("%-28s players %d  VmRSS %6.1f MB\n", moment, players, double(residentKb()) / 1024.0);
    std::fflush(stdout);
}

// The longest gap between the ticks of a 1 ms timer: how long the event loop stood still.
class StallWatch : public QObject {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_since.restart());
        });
        m_since.start();
        m_timer.start();
    }
    qint64 takeLongest()
    {
        const qint64 longest = m_longest;
        m_longest = 0;
        return longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char** argv)
{
    using EventLoopTurns::turnFor;
    using EventLoopTurns::waitUntil;
    using ReelsBench::preparedAround;
    QApplication app(argc, argv);
    TestEnvironment environment;
    PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
    PluginRegistry::instance().registerPlugin(std::make_unique<QtNetworkVideoPlayerPlugin>());
    FakeBackend backend;
    backend.listen();
    ReelsBench::signInDemo(backend);
    turnFor(500);
    report("before the page", 0);

    // Its ticks also keep the loop below turning.
    StallWatch stalls;
    ReelsFeedScreen* screen = ReelsBench::openReelsFeed();
    if (!screen)
        return 1;
    ReelsFeedController& feed = *screen->controller();
    turnFor(1000);
    report("first clip playing", int(feed.playerPositions().size()));

    const qint64 firstLoadStall = stalls.takeLongest();
    qint64 longestMove = 0;
    qint64 longestStall = 0;
    const int pageEnd = int(feed.clips().size());
    while (feed.currentIndex() < pageEnd - ReelsFeedController::kPrefetchFromEnd) {
        QElapsedTimer move;
        move.start();
        screen->moveBy(1);
        longestMove = std::max(longestMove, move.elapsed());
        if (!waitUntil([&] { return !screen->isMoving() && !feed.isLoading() && preparedAround(feed); })) {
            std::fprintf(stderr, "clip %d did not load\n", feed.currentIndex());
            return 1;
        }
        longestStall = std::max(longestStall, stalls.takeLongest());
    }
    // The next page is in and the first clip's player prepared again.
    waitUntil([&] { return feed.player(0) && feed.player(0)->isInitialized(); });
    longestStall = std::max(longestStall, stalls.takeLongest());
    turnFor(1000);
    report("five players alive", int(feed.playerPositions().size()));
    std::printf("clips %lld; longest page change %lld ms; longest event-loop stall %lld ms while moving and "
                "paging (%lld ms while the page opened)\n",
        static_cast<long long>(feed.clips().size()), static_cast<long long>(longestMove),
        static_cast<long long>(longestStall), static_cast<long long>(firstLoadStall));
    delete screen;
    return 0;
}
