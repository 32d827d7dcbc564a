// What one frame of the matchmaking waiting screen costs, painted into a window-sized image with
// every animated input moved on as a frame of its animations would: the searching view (animated
// glow, particles, radar and the rest), and the solo preview of a match (the blurred photo, the
// countdown's edge glow and border, the name row and the cards). Goal: well under a 16 ms frame.
//
// Run a release build by hand: QT_QPA_PLATFORM=offscreen build/release/bench/talvio-bench-searching-view

#include "app/features/connect/match_preview_views.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/searching_backdrop.h"
#include "app/features/connect/searching_view.h"
#include "app/features/connect/waiting_radar.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

void BM_SearchingViewFrame(benchmark::State& state)
{
    MatchmakingWaitingScreen screen(
        { .token = QStringLiteral("bench"), .interests = QStringList { QStringLiteral("faith") }, .isMockMode = true });
    screen.resize(420, 860);
    SearchingView* view = screen.searchingView();
    auto* backdrop = view->findChild<SearchingBackdrop*>();
    QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 600;
        const double unit = t - static_cast<int>(t);
        backdrop->setGlow(unit);
        backdrop->setFloat(unit);
        view->radar()->setPulse(1.0 + 0.15 * unit);
        view->radar()->setRipple(unit);
        view->radar()->setShimmer(unit);
        static_cast<QWidget&>(screen).render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_SearchingViewFrame)->Unit(benchmark::kMillisecond);

// The preview of a canned partner with the countdown moved each frame. Its photo, from the
// network, is left out: the placeholder gradient's fill costs at least the cached cover's copy.
void BM_SoloPreviewFrame(benchmark::State& state)
{
    MatchmakingWaitingScreen screen(
        { .token = QStringLiteral("bench"), .interests = QStringList { QStringLiteral("faith") }, .isMockMode = true });
    screen.resize(420, 860);
    screen.controller().start();
    QEventLoop wait;
    while (screen.contentKey() != QLatin1String("matchPreview"))
        wait.processEvents(QEventLoop::WaitForMoreEvents, 100);
    auto* view = qobject_cast<SoloPreviewView*>(screen.currentView());
    view->countdown()->stop();
    QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 1200;
        view->countdown()->setValue(t - static_cast<int>(t));
        // The view alone: once faded in it is opaque, so the screen behind it is not repainted.
        view->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_SoloPreviewFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
