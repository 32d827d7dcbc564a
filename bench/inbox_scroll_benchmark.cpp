// What scrolling a long inbox costs the UI thread: 500 conversations whose people have 50
// distinct photos (the fake backend's 480 × 640 drawings, served by a local server), scrolled
// down and up at one step a frame (16 ms). First while the photos arrive (downloaded, decoded and
// cut to circles on the image pipeline's workers), then once they are in memory, and, to compare,
// with no photos at all. Reports the UI thread's longest stall (the longest time the event loop
// did not turn, a frame's scroll and paint included), the longest frame in wall time and in the
// UI thread's own CPU time (what a frame costs without a busy machine's waits), and the median and
// 99th percentile of the latter. Goal: no frame over 16 ms once the photos are in memory.
//
// Run by hand: QT_QPA_PLATFORM=offscreen build/release/bench/talvio-bench-inbox-scroll

#include "app/features/social/inbox/dm_inbox_list_model.h"
#include "app/features/social/inbox/dm_inbox_list_view.h"
#include "app/widgets/network_image_loader.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_environment.h"
#include "tools/fake-backend/people_photo_area.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 500;
constexpr int kPeople = 50;
constexpr int kFrameMs = 16;
constexpr int kStepPx = 96;

FakeHttpServer& photoServer()
{
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        // Drawn before any run: the server shares the UI thread, and drawing is not its cost.
        auto* photos = new QHash<QString, FakeResponse>;
        for (int i = 0; i < kPeople; ++i) {
            const QString person = QStringLiteral("partner-p%1").arg(i);
            photos->insert(person, PeoplePhotoArea::portrait(person));
        }
        s->on("GET", "/people/{file}", [photos](const RecordedRequest& request) {
            return photos->value(request.params.value(QStringLiteral("file")).chopped(4), FakeResponse::text("", 404));
        });
        return s;
    }();
    return *server;
}

// The rows as the inbox makes them of its channels: a title, a preview, a time, a photo.
QList<DmInboxRow> benchInbox(bool photos)
{
    QList<DmInboxRow> rows;
    for (int i = 0; i < kRows; ++i) {
        DmInboxRow row;
        const QString person = QStringLiteral("partner-p%1").arg(i % kPeople);
        row.title = QStringLiteral("Person %1 Example").arg(i % kPeople);
        row.preview = QStringLiteral("Message number %1 of a long inbox").arg(i);
        row.time = QStringLiteral("%1m ago").arg(i + 1);
        row.avatarUrl = photos ? photoServer().url(QStringLiteral("/people/%1.png").arg(person)) : QString();
        row.unread = i % 7 == 0;
        row.badge = row.unread ? QString::number(i % 5 + 1) : QString();
        rows << row;
    }
    return rows;
}

struct ScrollPass {
    double longestStallMs = 0;
    double longestFrameMs = 0;
    // The same frame's time on the UI thread's own clock: what it cost, without the waits of a
    // busy machine.
    double longestFrameCpuMs = 0;
    int frames = 0;
    int framesOver16Ms = 0;
    std::vector<double> frameCpuMs;
};

// The CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Scrolls list to the end and back, a step a frame, while a 1 ms timer measures how long the loop
// stood still between its turns.
ScrollPass scrollThrough(DmInboxListView* list)
{
    ScrollPass pass;
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = clock.nsecsElapsed();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        pass.longestStallMs = std::max(pass.longestStallMs, (now - lastTurn) / 1e6);
        lastTurn = now;
    });
    int direction = 1;
    QEventLoop loop;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const qint64 start = clock.nsecsElapsed();
        const double cpuStart = threadCpuMs();
        bar->setValue(bar->value() + direction * kStepPx);
        list->viewport()->repaint();
        const double frameMs = (clock.nsecsElapsed() - start) / 1e6;
        pass.longestFrameMs = std::max(pass.longestFrameMs, frameMs);
        pass.longestFrameCpuMs = std::max(pass.longestFrameCpuMs, threadCpuMs() - cpuStart);
        pass.frameCpuMs.push_back(threadCpuMs() - cpuStart);
        ++pass.frames;
        pass.framesOver16Ms += frameMs > kFrameMs ? 1 : 0;
        if (direction > 0 && bar->value() >= bar->maximum())
            direction = -1;
        else if (direction < 0 && bar->value() <= 0)
            loop.quit();
    });
    watch.start(1);
    frames.start(kFrameMs);
    loop.exec();
    return pass;
}

// The inbox's list: its rows painted by the inbox's own delegate.
struct BenchInbox {
    explicit BenchInbox(bool photos = true)
    {
        model.setRows(benchInbox(photos));
        list = std::make_unique<DmInboxListView>(&model);
        list->resize(420, 760);
        list->show();
        QCoreApplication::processEvents();
    }
    DmInboxListModel model;
    std::unique_ptr<DmInboxListView> list;
};

// The worst of every pass.
void merge(ScrollPass& worst, const ScrollPass& pass)
{
    worst.longestStallMs = std::max(worst.longestStallMs, pass.longestStallMs);
    worst.longestFrameMs = std::max(worst.longestFrameMs, pass.longestFrameMs);
    worst.longestFrameCpuMs = std::max(worst.longestFrameCpuMs, pass.longestFrameCpuMs);
    worst.frames += pass.frames;
    worst.framesOver16Ms += pass.framesOver16Ms;
    worst.frameCpuMs.insert(worst.frameCpuMs.end(), pass.frameCpuMs.begin(), pass.frameCpuMs.end());
}

void report(benchmark::State& state, const ScrollPass& worst)
{
    state.counters["longest_stall_ms"] = worst.longestStallMs;
    state.counters["longest_frame_ms"] = worst.longestFrameMs;
    state.counters["longest_frame_cpu_ms"] = worst.longestFrameCpuMs;
    state.counters["frames"] = worst.frames;
    state.counters["frames_over_16ms"] = worst.framesOver16Ms;
    std::vector<double> cpu = worst.frameCpuMs;
    std::sort(cpu.begin(), cpu.end());
    if (!cpu.empty()) {
        state.counters["median_frame_cpu_ms"] = cpu[cpu.size() / 2];
        state.counters["p99_frame_cpu_ms"] = cpu[cpu.size() * 99 / 100];
    }
}

void BM_InboxScrollWhilePhotosArrive(benchmark::State& state)
{
    ScrollPass worst;
    for (auto _ : state) {
        state.PauseTiming();
        NetworkImageLoader::instance().clear();
        BenchInbox inbox;
        state.ResumeTiming();
        merge(worst, scrollThrough(inbox.list.get()));
    }
    report(state, worst);
}
BENCHMARK(BM_InboxScrollWhilePhotosArrive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InboxScrollPhotosInMemory(benchmark::State& state)
{
    BenchInbox inbox;
    // Every photo asked for once and in memory before the clock runs.
    scrollThrough(inbox.list.get());
    QEventLoop wait;
    while (NetworkImageLoader::instance().isBusy())
        wait.processEvents(QEventLoop::AllEvents, 10);
    ScrollPass worst;
    for (auto _ : state) {
        merge(worst, scrollThrough(inbox.list.get()));
    }
    report(state, worst);
}
BENCHMARK(BM_InboxScrollPhotosInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same inbox when nobody has a photo (initials and marks only): what the photos add.
void BM_InboxScrollWithoutPhotos(benchmark::State& state)
{
    BenchInbox inbox(false);
    ScrollPass worst;
    for (auto _ : state)
        merge(worst, scrollThrough(inbox.list.get()));
    report(state, worst);
}
BENCHMARK(BM_InboxScrollWithoutPhotos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment environment;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
