// What one open desktop room costs in memory, run by hand:
//   build/debug/bench/talvio-bench-meeting-memory
// or, with the argument "client", what one call of the desktop's meeting client costs: memory as
// below, and while the partner's and the own video reach their sinks, the frames a second of each
// and the share of one core that the app process uses.
// The room runs as the web view's test runs it (the fake backend, the stand-in meeting SDK, a
// synthetic camera, offscreen). Printed before the room opens, once it is in the call with its
// partner, and after it closed: the app process's own resident and proportional set sizes, and
// the proportional set size of the web engine's helper processes below it.
#include "app/platform/web_meeting/web_meeting_client.h"
#include "tests/web_view/meeting_page_rig.h"
#include "tests/web_view/web_view_environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QtMultimedia/QVideoSink>

#include <unistd.h>

#include <cstdio>

namespace {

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

// The proportional set size of every process below pid, in kB.
qint64 descendantsPssKb(qint64 pid)
{
    qint64 total = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (number && parentOf(child) == pid)
            total += rollupKb(child, "Pss") + descendantsPssKb(child);
    }
    return total;
}

void report(const char* moment)
{
    const qint64 self = QCoreApplication::applicationPid();
    std::printf("%-10s app RSS %6lld MB  app PSS %6lld MB  helpers PSS %6lld MB\n", moment,
        rollupKb(self, "Rss") / 1024, rollupKb(self, "Pss") / 1024, descendantsPssKb(self) / 1024);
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

int meetingClientCall()
{
    PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());
    WebMeetingClient client;
    report("before");
    {
        MeetingJoinInfo info;
        info.meeting.meetingId = QStringLiteral("m-1");
        info.meeting.signalingUrl = QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1");
        info.attendee = { .externalUserId = QStringLiteral("me"),
            .attendeeId = QStringLiteral("self"),
            .joinToken = QStringLiteral("token") };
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
        if (!joined || !QTest::qWaitFor([&] { return tiles().size() == 2; }, 60'000)) {
            std::fprintf(stderr, "the call did not reach its partner\n");
            return 1;
        }
        QVideoSink sinks[2];
        qint64 frames[2] = { 0, 0 };
        for (int i = 0; i < 2; ++i) {
            client.bindVideoTile(tiles().at(i), &sinks[i]);
            QObject::connect(&sinks[i], &QVideoSink::videoFrameChanged, [&frames, i] { ++frames[i]; });
        }
        QTest::qWait(5000);
        report("in call");
        frames[0] = frames[1] = 0;
        const qint64 cpuBefore = cpuMs();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(10'000);
        const double seconds = double(wall.elapsed()) / 1000.0;
        std::printf("frames a second: own %.1f, partner %.1f; app process %.0f %% of one core\n",
            double(frames[0]) / seconds, double(frames[1]) / seconds, double(cpuMs() - cpuBefore) / 10.0 / seconds);
        QCoro::waitFor([&]() -> QCoro::Task<> { co_await client.stop(); }());
    }
    QTest::qWait(3000);
    report("stopped");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebViewEnvironment();
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "client")
        return meetingClientCall();
    report("before");
    {
        MeetingPageRig rig(QStringLiteral("wss://signal.meetings.fake-backend.test/control/m-1"));
        if (!QTest::qWaitFor([&] { return rig.controller->isInCall() && rig.controller->partnerJoined(); }, 60'000)) {
            std::fprintf(stderr, "the room did not reach its call\n");
            return 1;
        }
        // Let the page settle into its steady state (video running, first frame captured).
        QTest::qWait(5000);
        report("in call");
    }
    QTest::qWait(3000);
    report("closed");
    return 0;
}
