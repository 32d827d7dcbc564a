// What one open desktop room costs in memory, run by hand:
//   build/debug/bench/talvio-bench-meeting-memory
// The room runs as the web view's test runs it (the fake backend, the stand-in meeting SDK, a
// synthetic camera, offscreen). Printed before the room opens, once it is in the call with its
// partner, and after it closed: the app process's own resident and proportional set sizes, and
// the proportional set size of the web engine's helper processes below it.
#include "tests/web_view/meeting_page_rig.h"
#include "tests/web_view/web_view_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebViewEnvironment();
    QApplication app(argc, argv);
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
