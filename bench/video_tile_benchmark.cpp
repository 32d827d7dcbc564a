// What one frame of a live video tile costs: a 1280×720 frame from the meeting (NV12, as cameras
// and decoders hand them) reaching the tile's video sink, turned into an image and painted
// cover-scaled into the tile, the tile rendered into a window-sized image. Goal: under 4 ms.
//
// Run a release build by hand: QT_QPA_PLATFORM=offscreen build/release/bench/talvio-bench-video-tile

#include "app/features/call/views/hybrid_video_tile_view.h"
#include "app/features/call/views/real_mode_video_tile.h"

#include <QApplication>
#include <QImage>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>
#include <QtMultimedia/QVideoSink>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// A 1280×720 NV12 frame: a luma ramp over mid chroma.
QVideoFrame benchFrame(int shade)
{
    QVideoFrame frame(QVideoFrameFormat(QSize(1280, 720), QVideoFrameFormat::Format_NV12));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < 720; ++y)
        std::memset(frame.bits(0) + y * frame.bytesPerLine(0), (y + shade) & 0xFF, 1280);
    std::memset(frame.bits(1), 128, frame.bytesPerLine(1) * 360);
    frame.unmap();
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
    const QVideoFrame frames[2] { benchFrame(0), benchFrame(64) };
    int i = 0;
    for (auto _ : state) {
        video->sink()->setVideoFrame(frames[i++ % 2]);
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
