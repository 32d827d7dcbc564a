#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <QHashFunctions>

// One raster tile of the square Web Mercator grid: level z has 2^z × 2^z tiles of 256 pixels.
struct MapTileId {
    int z = 0;
    int x = 0;
    int y = 0;

    bool operator==(const MapTileId&) const = default;
};

inline size_t qHash(const MapTileId& id, size_t seed = 0)
{
    return qHashMulti(seed, id.z, id.x, id.y);
}

// A tile of a view: which tile, and where it lands in the view's pixels.
struct MapViewTile {
    MapTileId id;
    QRectF target;
};

// The spherical Web Mercator projection of the slippy maps, at fractional zoom: zoom 11.5 draws
// the tiles of level 11 scaled by √2.
class WebMercator {
public:
    static constexpr int kTileSize = 256;
    static constexpr double kMaxLatitude = 85.0511287798066;
    static constexpr double kMinZoom = 2.0;
    static constexpr double kMaxZoom = 19.0;
    static constexpr double kMetresPerMile = 1609.34;
    // The equator's length in metres (WGS 84 radius).
    static constexpr double kEquatorMetres = 40075016.68557849;

    // The width of the whole world in pixels at zoom.
    static double worldSize(double zoom);
    // A point's pixel in the world at zoom, from the top-left corner (latitude clamped to the
    // projection's limit).
    static QPointF project(double latitude, double longitude, double zoom);
    // The latitude (x of the result) and longitude (y) of a world pixel at zoom; the longitude is
    // wrapped into −180 … 180.
    static QPointF unproject(const QPointF& pixel, double zoom);
    static double wrapLongitude(double longitude);
    static double clampLatitude(double latitude);

    // The tile level drawn at zoom, and the scale its tiles are drawn at.
    static int tileLevel(double zoom);
    static double tileScale(double zoom);

    // The tiles that cover a view of size centred on the point at zoom, row by row; x wraps
    // around the world, rows beyond the poles are left out.
    static QList<MapViewTile> tilesForView(double latitude, double longitude, double zoom, const QSize& size);

    // Ground metres per view pixel at the latitude and zoom.
    static double metresPerPixel(double latitude, double zoom);
    // The radius in view pixels of a circle of the given miles around a point at the latitude.
    static double circleRadiusPixels(double latitude, double zoom, double radiusMiles);
};
