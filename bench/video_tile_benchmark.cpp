// What one frame of a live video tile costs: a 1280×720 frame from the meeting (RGB32, as the
// meeting client's decoder hands them) reaching the tile's frame sink and painted cover-scaled
// into the tile, the tile rendered into a window-sized image. Goal: under 4 ms.
//
// Run a release build by hand: QT_QPA_PLATFORM=offscreen build/release/bench/talvio-bench-video-tile

#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/features/call/views/real_mode_video_tile.h"
#include "app/platform/video_frame_sink.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// A 1280×720 frame: a grey ramp.
QImage benchFrame(int shade)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    for (int y = 0; y < 720; ++y) {
        const int grey = (y + shade) & 0xFF;
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        std::fill(line, line + 1280, qRgb(grey, grey, grey));
    }
    return frame;
}

void BM_CoverTileFrame(benchmark::State& state)
{
    const QSize tileSize(int(state.range(0)), int(state.range(1)));
    RealModeVideoTile tile(false, tileSize.width() > 200);
    MeetingAttendee partner;
    partner.attendeeId = QStringLiteral("maya");
    partner.isVideoOn = true;
    partner.videoTileId = 1;
    tile.showAttendees({ partner });
    tile.resize(tileSize);
    HybridVideoTileView* video = tile.videoView();
    QImage window(tileSize, QImage::Format_ARGB32_Premultiplied);
    const QImage frames[2] { benchFrame(0), benchFrame(64) };
    int i = 0;
    for (auto _ : state) {
        video->sink()->setFrame(frames[i++ % 2]);
        tile.render(&window);
        benchmark::DoNotOptimize(window.constBits());
    }
    state.SetLabel(QStringLiteral("surface %1x%2").arg(video->width()).arg(video->height()).toStdString());
}
BENCHMARK(BM_CoverTileFrame)
    ->Args({ 420, 860 })
    ->Args({ 1280, 720 })
    ->Args({ 140, 186 })
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
