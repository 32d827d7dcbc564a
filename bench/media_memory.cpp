// What the media players leave behind, run by hand:
//   QT_QPA_PLATFORM=offscreen build/debug/bench/talvio-bench-media-memory
// Signed in to the in-process fake backend as the demo user, with the chat page's speaker (its
// text-to-speech service on the desktop's audio player) and the reels page as the shell holds
// them: the reels page browses clips (several players prepared and played, each on a thread of
// its own) and is then left for the chat page, which stays shown while the reels page stays alive
// behind it; the chat page then speaks one reply of the fake backend to its end, and stays idle.
// Printed at each step: the process's resident set and, from its smaps, its anonymous memory
// (heaps, thread stacks, decoders' buffers) and the libraries first mapped after the first step
// (what the media backend loaded: GStreamer's own and its plugins, and the codecs and sound
// libraries they use). The idle figures come after the players' release delays have run out, so
// they show what the app keeps once nothing plays; the last one after the reels page has closed.
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/platform/heap_trim.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/storage_service.h"
#include "app/services/tts_service.h"
#include "bench/reels_bench.h"
#include "host/media/qt_network_video_player.h"
#include "host/media/qt_streaming_audio_player.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <cstdio>

namespace {

struct Footprint {
    qint64 residentKb = 0;
    qint64 gstreamerKb = 0; // GStreamer's own libraries and its plugins
    qint64 mediaLibrariesKb = 0; // every library first mapped after the first report
    qint64 anonymousKb = 0;
};

// The libraries mapped at the first report: the program's own, before any media.
QSet<QByteArray>& startLibraries()
{
    static QSet<QByteArray> libraries;
    return libraries;
}

// Sums the resident sizes of the process's mappings by what backs them.
Footprint footprint()
{
    static bool first = true;
    Footprint sizes;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    QByteArray path;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':')) {
            path = fields.size() >= 6 ? fields.at(5) : QByteArray();
            continue;
        }
        if (!line.startsWith("Rss:") || fields.size() < 2)
            continue;
        const qint64 kb = fields.at(1).toLongLong();
        sizes.residentKb += kb;
        if (path.isEmpty() || path.startsWith('['))
            sizes.anonymousKb += kb;
        else if (path.contains(".so") && first)
            startLibraries().insert(path);
        if (path.contains(".so") && !startLibraries().contains(path)) {
            sizes.mediaLibrariesKb += kb;
            if (path.contains("gstreamer") || path.contains("/libgst"))
                sizes.gstreamerKb += kb;
        }
    }
    first = false;
    return sizes;
}

void report(const char* moment)
{
    const Footprint sizes = footprint();
    std::printf("%-44s resident %6.1f MB  anonymous %5.1f MB  libraries loaded since the start %5.1f MB (GStreamer's "
                "%4.1f MB)\n",
        moment, double(sizes.residentKb) / 1024.0, double(sizes.anonymousKb) / 1024.0,
        double(sizes.mediaLibrariesKb) / 1024.0, double(sizes.gstreamerKb) / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    using EventLoopTurns::turnFor;
    using EventLoopTurns::waitUntil;
    using ReelsBench::preparedAround;
    QApplication app(argc, argv);
    TestEnvironment environment;
    StorageService::instance().init();
    PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
    PluginRegistry::instance().registerPlugin(std::make_unique<QtNetworkVideoPlayerPlugin>());
    PluginRegistry::instance().registerPlugin(std::make_unique<QtStreamingAudioPlayer>());
    FakeBackend backend;
    backend.listen();
    ReelsBench::signInDemo(backend);
    qputenv("TALVIO_ELEVENLABS_BASE_URL", backend.baseUrl().toString().toUtf8());

    TTSService speaker({}, {}, {});
    turnFor(1000);
    // As the program does once its window is up.
    HeapTrim::rememberStartupFiles();
    report("chat page at rest");

    // The reels page: five clips in, each played a second.
    ReelsFeedScreen* reels = ReelsBench::openReelsFeed();
    if (!reels)
        return 1;
    ReelsFeedController& feed = *reels->controller();
    constexpr int kClips = 5;
    for (int clip = 1; clip < kClips; ++clip) {
        turnFor(1000);
        reels->moveBy(1);
        if (!waitUntil([&] { return !reels->isMoving() && preparedAround(feed); })) {
            std::fprintf(stderr, "clip %d did not load\n", feed.currentIndex());
            return 1;
        }
    }
    turnFor(1000);
    report("reels: 5 clips played");

    // Back to the chat page: the shell keeps the reels page, inactive and hidden.
    reels->setActive(false);
    reels->hide();
    turnFor(1000);
    report("chat page, just back from the reels");

    TaskTest::waitForTask(
        speaker.speak(QStringLiteral("Hello, I am here with you. Tell me how your day went.")), 30'000);
    if (speaker.player().processingState() != ProcessingState::completed) {
        std::fprintf(stderr, "the reply did not play to its end\n");
        return 1;
    }
    report("chat page, a reply spoken to its end");

    constexpr qint64 kIdleMs = 40'000;
    turnFor(kIdleMs);
    std::printf("(idle %lld s on the chat page)\n", static_cast<long long>(kIdleMs / 1000));
    report("chat page idle after the reels and a reply");

    // A reply spoken again and the reels page shown again still play.
    reels->show();
    reels->setActive(true);
    if (!waitUntil([&] { return preparedAround(feed) && feed.player(feed.currentIndex())->isInitialized(); })) {
        std::fprintf(stderr, "the reels did not play again\n");
        return 1;
    }
    turnFor(1000);
    report("reels shown again, a clip playing");

    // Leaving the reels page for good, as a sign-out does with the whole shell, from inside the
    // event loop as the app does (its players are deleted on the loop's next turn): the heap and
    // the media's mapped files are given back after the trim's delay.
    QTimer::singleShot(0, [reels] { delete reels; });
    turnFor(5000);
    report("reels page closed, nothing playing");
    return 0;
}
