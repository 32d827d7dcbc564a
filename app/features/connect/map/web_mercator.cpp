/*
 * Converts between coordinates, world pixels at a zoom and tiles, without any state. project and
 * unproject undo each other within the latitude limit, both scaled by worldSize. tilesForView
 * counts in the pixels of a whole tile level and applies tileScale last to get view pixels.
 */
#include "app/features/connect/map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double WebMercator::worldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

double WebMercator::clampLatitude(double latitude)
{
    return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

double WebMercator::wrapLongitude(double longitude)
{
    // fmod keeps the sign, hence the correction: −190 gives −10, then 350, and ends as 170. The
    // result includes −180 but not 180, which becomes −180.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

QPointF WebMercator::project(double latitude, double longitude, double zoom)
{
    const double size = worldSize(zoom);
    // The clamp keeps the sine away from ±1, where the logarithm below has no finite value. At the
    // equator the logarithm is 0 and y is half the world.
    const double sinLatitude = std::sin(clampLatitude(latitude) * std::numbers::pi / 180.0);
    const double x = (longitude + 180.0) / 360.0 * size;
    const double y = (0.5 - std::log((1.0 + sinLatitude) / (1.0 - sinLatitude)) / (4.0 * std::numbers::pi)) * size;
    return { x, y };
}

QPointF WebMercator::unproject(const QPointF& pixel, double zoom)
{
    const double size = worldSize(zoom);
    const double longitude = pixel.x() / size * 360.0 - 180.0;
    const double n = std::numbers::pi - 2.0 * std::numbers::pi * pixel.y() / size;
    const double latitude = 180.0 / std::numbers::pi * std::atan(std::sinh(n));
    return { clampLatitude(latitude), wrapLongitude(longitude) };
}

int WebMercator::tileLevel(double zoom)
{
    return std::clamp(int(std::floor(zoom)), 0, int(kMaxZoom));
}

double WebMercator::tileScale(double zoom)
{
    return std::exp2(zoom - tileLevel(zoom));
}

QList<MapViewTile> WebMercator::tilesForView(double latitude, double longitude, double zoom, const QSize& size)
{
    const int level = tileLevel(zoom);
    const double scale = tileScale(zoom);
    const QPointF centre = project(latitude, longitude, level);
    // The view's corners in the level's pixels.
    const double left = centre.x() - size.width() / (2.0 * scale);
    const double top = centre.y() - size.height() / (2.0 * scale);
    const double right = centre.x() + size.width() / (2.0 * scale);
    const double bottom = centre.y() + size.height() / (2.0 * scale);
    const int count = 1 << level;
    const int firstX = int(std::floor(left / kTileSize));
    // Rounding up and taking one off leaves out a tile that merely touches the edge: right = 512
    // ends at column 1, 513 at column 2.
    const int lastX = int(std::ceil(right / kTileSize)) - 1;
    const int firstY = std::max(0, int(std::floor(top / kTileSize)));
    const int lastY = std::min(count - 1, int(std::ceil(bottom / kTileSize)) - 1);
    const double side = kTileSize * scale;
    QList<MapViewTile> tiles;
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x) {
            // The remainder of a negative column is negative, so count is added: at level 2,
            // column −1 becomes 3. The target keeps the unwrapped x and so lands beside its
            // neighbours.
            const int wrappedX = ((x % count) + count) % count;
            const QRectF target((x * kTileSize - left) * scale, (y * kTileSize - top) * scale, side, side);
            tiles.append({ .id = { level, wrappedX, y }, .target = target });
        }
    }
    return tiles;
}

double WebMercator::metresPerPixel(double latitude, double zoom)
{
    // The projection stretches with latitude: at 60° a pixel covers half the ground it covers at
    // the equator, so a circle there is drawn twice as large.
    return kEquatorMetres * std::cos(clampLatitude(latitude) * std::numbers::pi / 180.0) / worldSize(zoom);
}

double WebMercator::circleRadiusPixels(double latitude, double zoom, double radiusMiles)
{
    return radiusMiles * kMetresPerMile / metresPerPixel(latitude, zoom);
}
