// What one frame of dragging the location map costs: the map moved by a few pixels and painted
// from tiles already decoded in memory (the fake backend's drawings), with the radius circle and
// the device's dot, into a window-sized image; at a whole and at a half zoom level (tiles drawn
// scaled by √2). Goal: well under a 16 ms frame.
//
// Run a release build by hand: QT_QPA_PLATFORM=offscreen build/release/bench/talvio-bench-map-drag

#include "app/features/connect/map/location_map_picker_style.h"
#include "app/features/connect/map/map_tile_loader.h"
#include "app/features/connect/map/slippy_map_view.h"
#include "app/features/connect/map/web_mercator.h"
#include "tools/fake-backend/map_tile_area.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

void BM_MapDragFrame(benchmark::State& state)
{
    const double zoom = state.range(0) / 10.0;
    const QSize size(420, 860);
    // A loader whose server is never asked: every tile the drag reaches is in memory.
    MapTileLoader loader(QStringLiteral("http://127.0.0.1:9/none"));
    SlippyMapView map(&loader, LocationMapPickerStyle::current().map);
    map.resize(size);
    map.moveTo(37.7749, -122.4194, zoom);
    map.setCircle(37.7749, -122.4194, 10);
    map.setDevicePosition(QPointF(37.78, -122.41));
    // The tiles of every view the drag passes through, and their parents.
    for (int step = 0; step <= 400; step += 40) {
        const QPointF centre = WebMercator::unproject(
            WebMercator::project(37.7749, -122.4194, zoom) + QPointF(step * 3, step * 2), zoom);
        for (const MapViewTile& tile : WebMercator::tilesForView(centre.x(), centre.y(), zoom, size)) {
            if (loader.tile(tile.id).isNull())
                loader.insert(tile.id, MapTileArea::drawTile(tile.id.z, tile.id.x, tile.id.y));
        }
    }
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Back and forth along the stored path, three by two pixels a frame.
        const int phase = step++ % 800;
        const QPointF delta = phase < 400 ? QPointF(-3, -2) : QPointF(3, 2);
        map.dragBy(delta);
        map.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_MapDragFrame)->Arg(110)->Arg(115)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
