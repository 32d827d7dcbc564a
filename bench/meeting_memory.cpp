// What calls cost in memory, run by hand:
//   build/debug/bench/talvio-bench-meeting-memory          two calls in the desktop room
//   build/debug/bench/talvio-bench-meeting-memory client   two calls of the desktop's meeting client
// The web engine comes as in the program: each page from a helper process that ends with the call,
// the room's sending its frames to the app. Each call runs as the web view's tests run it (the fake backend, the
// stand-in meeting SDK, a synthetic camera, offscreen). Printed before the first call, in each call, and 3, 10 and 60 s
// after each call ended (the heap goes back to the system 10 s after the last page): the app process's resident and
// proportional set sizes, and the number and proportional set size of the web engine's helper processes below it; and
// how long each call took from its start to the partner's video. In the client's calls also the frames a second of each
// video and the share of one core that the app process uses.
#include "app/features/call/desktop_room/desktop_video_room_controller.h"
#include "app/platform/heap_trim.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/video_frame_sink.h"
#include "app/platform/web_meeting/web_meeting_client.h"
#include "host/plugins/helper_meeting_page_host.h"
#include "host/plugins/lazy_meeting_page_plugin.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/meeting_samples.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto kSignalingUrl = "wss://signal.meetings.fake-backend.test/control/m-1";

// One field of a process's smaps_rollup, in kB; 0 when it cannot be read.
qint64 rollupKb(qint64 pid, const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 parentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold spaces; the parent is the second field after it.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 1 ? rest.at(1).toLongLong() : -1;
}

struct Helpers {
    int count = 0;
    qint64 pssKb = 0;
};

// Every process below pid.
Helpers descendants(qint64 pid)
{
    Helpers helpers;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (number && parentOf(child) == pid) {
            const Helpers below = descendants(child);
            helpers.count += 1 + below.count;
            helpers.pssKb += rollupKb(child, "Pss") + below.pssKb;
        }
    }
    return helpers;
}

// Every process below pid, and the meeting helpers with theirs (detached, they are not below it).
Helpers helpersOf(qint64 pid)
{
    Helpers helpers = descendants(pid);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 process = entry.toLongLong(&number);
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        if (number && exe.endsWith(QLatin1String("/talvio-meeting-helper"))) {
            const Helpers below = descendants(process);
            helpers.count += 1 + below.count;
            helpers.pssKb += rollupKb(process, "Pss") + below.pssKb;
        }
    }
    return helpers;
}

void report(const QString& moment)
{
    const qint64 self = QCoreApplication::applicationPid();
    const Helpers helpers = helpersOf(self);
    std::printf("%-20s app RSS %4lld MB (anonymous %4lld MB)  app PSS %4lld MB  helpers %d, PSS %4lld MB\n",
        qPrintable(moment), rollupKb(self, "Rss") / 1024, rollupKb(self, "Anonymous") / 1024,
        rollupKb(self, "Pss") / 1024, helpers.count, helpers.pssKb / 1024);
    std::fflush(stdout);
}

// The app process's user and system time so far, in ms.
qint64 cpuMs()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 12th and 13th fields after the name, in clock ticks.
    const qint64 ticks = rest.size() > 12 ? rest.at(11).toLongLong() + rest.at(12).toLongLong() : 0;
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// One call of the meeting client, from the join to the stop; false when it did not reach its partner.
bool meetingClientCall(int call)
{
    WebMeetingClient client;
    MeetingJoinInfo info;
    info.meeting.meetingId = QStringLiteral("m-1");
    info.meeting.signalingUrl = QString::fromLatin1(kSignalingUrl);
    info.attendee = { .externalUserId = QStringLiteral("me"),
        .attendeeId = QStringLiteral("self"),
        .joinToken = QStringLiteral("token") };
    QElapsedTimer started;
    started.start();
    client.configure(info);
    bool joined = false;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        joined = (co_await client.join()).value();
        co_await client.toggleLocalVideo();
    }());
    const auto tiles = [&] {
        QList<int> ids;
        for (const MeetingAttendee& attendee : client.attendees()) {
            if (attendee.videoTileId)
                ids.append(*attendee.videoTileId);
        }
        return ids;
    };
    if (!joined || !QTest::qWaitFor([&] { return tiles().size() == 2; }, 60'000))
        return false;
    std::printf("call %d: both videos %lld ms after the join was asked\n", call, started.elapsed());
    VideoFrameSink sinks[2];
    qint64 frames[2] = { 0, 0 };
    for (int i = 0; i < 2; ++i) {
        client.bindVideoTile(tiles().at(i), &sinks[i]);
        QObject::connect(&sinks[i], &VideoFrameSink::frameChanged, [&frames, i] { ++frames[i]; });
    }
    QTest::qWait(5000);
    report(QStringLiteral("in call %1").arg(call));
    frames[0] = frames[1] = 0;
    const qint64 cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(10'000);
    const double seconds = double(wall.elapsed()) / 1000.0;
    std::printf("frames a second: own %.1f, partner %.1f; app process %.0f %% of one core\n",
        double(frames[0]) / seconds, double(frames[1]) / seconds, double(cpuMs() - cpuBefore) / 10.0 / seconds);
    QCoro::waitFor([&]() -> QCoro::Task<> { co_await client.stop(); }());
    return true;
}

// One call in the desktop room, from its page's creation to the room's end.
bool roomCall(int call)
{
    QElapsedTimer started;
    started.start();
    DesktopVideoRoomController room(
        DesktopRoomInputs { .roomId = QStringLiteral("room-42"), .token = QStringLiteral("id-token-1") });
    room.initWebView();
    if (!room.page())
        return false;
    QWidget* view = room.page()->view();
    view->resize(640, 480);
    view->show();
    if (!QTest::qWaitFor([&] { return room.isInCall() && room.partnerJoined(); }, 60'000))
        return false;
    std::printf("call %d: with the partner %lld ms after the page was asked for\n", call, started.elapsed());
    // Let the page settle into its steady state (video running, first frame captured).
    QTest::qWait(5000);
    report(QStringLiteral("in call %1").arg(call));
    // The page's frames, drawn by a helper and shown by the app.
    if (auto* helper = qobject_cast<HelperMeetingPageHost*>(room.page())) {
        qint64 frames = 0;
        QObject::connect(helper, &HelperMeetingPageHost::frameShown, [&frames] { ++frames; });
        const qint64 cpuBefore = cpuMs();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(10'000);
        const double seconds = double(wall.elapsed()) / 1000.0;
        std::printf("page frames a second %.1f; app process %.0f %% of one core\n", double(frames) / seconds,
            double(cpuMs() - cpuBefore) / 10.0 / seconds);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A synthetic camera and microphone; no renderer sandbox for root.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    // The backend that hands out the meeting; the app's timers run on its virtual clock, which is
    // moved on by hand below.
    ApiTestFixture api;
    nlohmann::ordered_json credentials = meetingCredentialsSample();
    credentials["meeting"]["MediaPlacement"]["SignalingUrl"] = kSignalingUrl;
    api.server.on("POST", "/video/room/join", FakeResponse::json(credentials));
    PluginRegistry::instance().registerPlugin(
        std::make_unique<LazyMeetingPagePlugin>(QStringList { QStringLiteral(TALVIO_WEB_ENGINE_MODULE) },
            QStringList { QStringLiteral(TALVIO_MEETING_HELPER) }));
    const bool client = argc > 1 && QByteArray(argv[1]) == "client";
    // As the program does once its window is up.
    HeapTrim::rememberStartupFiles();
    report(QStringLiteral("before"));
    for (int call = 1; call <= 2; ++call) {
        if (!(client ? meetingClientCall(call) : roomCall(call))) {
            std::fprintf(stderr, "call %d did not reach its partner\n", call);
            return 1;
        }
        QTest::qWait(3000);
        report(QStringLiteral("3 s after call %1").arg(call));
        // The heap is handed back once no page has lived for a while.
        api.clock.advance(LazyMeetingPagePlugin::kReleaseDelayMs);
        QTest::qWait(7000);
        report(QStringLiteral("10 s after call %1").arg(call));
        QTest::qWait(50'000);
        report(QStringLiteral("60 s after call %1").arg(call));
    }
    return 0;
}
